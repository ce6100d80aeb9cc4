#!/usr/bin/env python3
"""The keyboard protocol and bracketed paste, end to end: tests/e2e/form_program.cpp's form on a
pseudo-terminal of its own, this script being the terminal. It answers as one of three terminals:

  protocol    speaks the keyboard protocol: answers the query for its keyboard flags with the
              flags on top of its stack, and the primary device attributes request; keeps the
              stack the program pushes on and pops; and is sent keys in the protocol's forms
  attributes  answers only the attributes request (xterm, tmux 3.3)
  silent      answers nothing

    tests/e2e/keyboard_e2e.py CASE FORM_PROGRAM

CASE is one of the functions named in CASES below. The pseudo-terminal, the job shell and the
waits are tests/e2e/pty_e2e.py's (the program leads a session of its own on it, or is a job of
tests/e2e/job_shell.py); the final screens are libvterm's, a terminal emulator, loaded with
ctypes. Every wait is bounded and generous: nothing here depends on the machine being idle, apart
from the one bound the protocol is for, Esc answered at once, which is measured with margin.

Exit status 0 passed, 1 failed.
"""
import ctypes
import ctypes.util
import os
import re
import signal
import statistics
import sys
import time

sys.dont_write_bytecode = True  # no compiled pty_e2e.py left beside the sources
import pty_e2e as base
from pty_e2e import (BLANK, CHANGED, CR, ENTER, ESC, ESC_CODE, RESULT_TIMEOUT_S, TITLE, WIDTH,
                     Session, expect_result, fail, hands_off, last_mode, show)

CSI = ESC + b"["
# The pop the program sends as it gives the terminal back.
POP = CSI + b"<u"
# The answers: the flags (filled in from the stack) and the primary device attributes of a VT220
# with the usual extensions, as kitty and xterm give them.
FLAGS_ANSWER = CSI + b"?%du"
ATTRIBUTES_ANSWER = CSI + b"?62;22c"
# Every control sequence that ends in u or c: the protocol's and the attributes request.
CONTROL = re.compile(rb"\x1B\[([?<>=]?)([0-9;]*)([uc])")
PASTE_START = CSI + b"200~"
PASTE_END = CSI + b"201~"

# Keys in the protocol's forms, as a terminal sends them once the disambiguate flag is pushed.
ESC_KEY = CSI + b"27u"
CTRL_C = CSI + b"99;5u"
CTRL_BACKSLASH = CSI + b"92;5u"
CTRL_Z = CSI + b"122;5u"

PGUP = 6


class Terminal(Session):
    """A Session whose master answers as the terminal `kind` does (the module's docstring), and
    that follows the program's pushes and pops. With `hold_answers`, the answers wait until
    release() is called, as they may over a slow link."""

    def __init__(self, argv, kind, hold_answers=False, **session):
        self.kind = kind
        self.hold = hold_answers
        self.held = b""
        self.stack = []       # the flags the program pushed, the last on top
        self.events = []      # (offset in the output, what: "query", "attributes", "push", "pop")
        self.underflow = False  # a pop found the stack empty: it would pop someone else's flags
        self.scanned = 0
        # What the program's count of bytes read (bytes_read) reaches once it has read every
        # answer sent: the answers come after all else it reads but the keys the test types.
        self.answers_end = 0
        super().__init__(argv, **session)

    def taken_out(self, at, size):
        # The drain's mark: what was scanned past it moves back with it.
        if self.scanned > at:
            self.scanned = max(at, self.scanned - size)
        self.events = [(where - size if where > at else where, what)
                       for where, what in self.events]

    def pump(self, timeout):
        super().pump(timeout)
        text = bytes(self.output[self.scanned:])
        end = 0
        for m in CONTROL.finditer(text):
            end = m.end()
            self.control(m.group(1), m.group(2), m.group(3), self.scanned + m.start())
        # What follows the last whole sequence may be the start of one: looked at again next time.
        rest = text[end:]
        tail = rest.rfind(ESC)
        self.scanned += end + (tail if tail >= 0 and len(rest) - tail < 16 else len(rest))

    def control(self, marker, params, final, at):
        if final == b"c" and marker == b"" and params in (b"", b"0"):
            self.events.append((at, "attributes"))
            if self.kind in ("protocol", "attributes"):
                self.send(ATTRIBUTES_ANSWER)
        elif final == b"u" and marker == b"?":
            self.events.append((at, "query"))
            if self.kind == "protocol":
                self.send(FLAGS_ANSWER % self.flags())
        elif final == b"u" and marker == b">":
            self.events.append((at, "push"))
            if self.kind == "protocol":
                self.stack.append(int(params or b"0"))
        elif final == b"u" and marker == b"<":
            self.events.append((at, "pop"))
            if self.kind == "protocol":
                for _ in range(int(params or b"1")):
                    if not self.stack:
                        self.underflow = True
                        break
                    self.stack.pop()

    def send(self, answer):
        if self.hold:
            self.held += answer
        else:
            self.answer(answer)

    def answer(self, data):
        """Sends `data`, counting it among what the program has to read (answers_taken)."""
        try:
            read = bytes_read(self.proc.pid)
        except (FileNotFoundError, ProcessLookupError):
            read = 0  # the program has gone: nothing will read it
        self.answers_end = max(self.answers_end, read) + len(data)
        os.write(self.master, data)

    def answers_taken(self):
        """True once the program has read every answer sent and waits again (asleep)."""
        try:
            read = bytes_read(self.proc.pid)
        except (FileNotFoundError, ProcessLookupError):
            return False
        return read >= self.answers_end and base.process_state(self.proc.pid) == "S"

    def release(self):
        """The answers held so far arrive, and those to come are sent at once."""
        self.hold = False
        if self.held:
            self.answer(self.held)
        self.held = b""

    def flags(self):
        return self.stack[-1] if self.stack else 0

    def count(self, what):
        return sum(1 for _, w in self.events if w == what)

    def pushed(self):
        """Waits until the disambiguate flag is on top of the stack."""
        return self.wait_until(lambda out: self.flags() & 1, RESULT_TIMEOUT_S)


def form(kind, *options, **session):
    return Terminal([base.FORM_PROGRAM, "--width", str(WIDTH), *options], kind, **session)


def started_with_protocol(s, what):
    """The form is on the screen and the flag pushed; False (and a failure) otherwise."""
    if not s.started():
        return False
    if not s.pushed():
        fail("%s: the disambiguate flag was never pushed (events %s)" % (what, s.events))
        return False
    return True


def given_back(s, what):
    """The checks of every way out: the stack as the program found it, never popped below, and
    bracketed paste, autowrap and the modes as they were."""
    if s.stack:
        fail("%s: the terminal was left with flags pushed: %s" % (what, s.stack))
    if s.underflow:
        fail("%s: a pop without its push" % what)
    if last_mode(s.output, rb"2004") != "l":
        fail("%s: bracketed paste not turned off on the way out" % what)
    if last_mode(s.output, rb"7") != "h":
        fail("%s: autowrap left off" % what)
    if s.modes() != s.modes_before:
        fail("%s: the terminal's modes were not restored" % what)


# --- Detection ---

def detection():
    """A terminal that speaks the protocol gets one query, its flags pushed once it has answered,
    and never a pop it was not pushed. The form is painted before any answer comes; answers that
    come after the first keys (a slow link) are never typed, and turn the protocol on then."""
    s = form("protocol", hold_answers=True)
    try:
        if not s.started():
            return
        # The form shows while the answers are still on their way.
        if s.count("query") != 1 or s.count("attributes") != 1:
            fail("want one query and one attributes request, got %s" % s.events)
        query_at = [at for at, w in s.events if w == "query"][0]
        if query_at > s.output.find(TITLE):
            fail("the query was sent after the form was painted, not on taking the terminal")
        if s.count("push"):
            fail("flags pushed before the terminal answered")
        s.typed(b"a")
        s.release()
        if not s.pushed():
            fail("the answers came after a key: the flag was never pushed")
            return
        s.typed(b"b")
        s.write(CR)
        expect_result(s, (ENTER + CHANGED, "ab".ljust(WIDTH)), "answers after the first key")
        if s.count("push") != 1 or s.count("pop") != 1:
            fail("want one push and one pop, got %s" % s.events)
        given_back(s, "answers after the first key")
    finally:
        s.close()


def no_protocol():
    """A terminal that answers only the attributes request, and one that answers nothing: no flag
    is pushed or popped, no byte of an answer is typed, and a lone Esc is the Esc key after its
    short wait, as on any terminal (a decoder that took the protocol to be on would wait 500 ms
    for the rest of a sequence)."""
    for kind in ("attributes", "silent"):
        s = form(kind)
        try:
            if not s.started():
                return
            s.typed(b"ok")
            s.write(CR)
            expect_result(s, (ENTER + CHANGED, "ok".ljust(WIDTH)), kind + ": ok and Enter")
            if s.count("push") or s.count("pop"):
                fail("%s: flags sent to a terminal without the protocol: %s" % (kind, s.events))
            if s.count("query") != 1:
                fail("%s: want the query once, got %s" % (kind, s.events))
            given_back(s, kind)
        finally:
            s.close()

        def ready(s, kind=kind):
            if not s.started():
                return False
            if kind == "attributes" and not s.wait_until(
                    lambda out: s.count("attributes"), RESULT_TIMEOUT_S):
                fail("attributes: no attributes request")
            if not base.until(s.answers_taken):
                fail("%s: the program never read the answer and waited" % kind)
                return False
            return True

        best = base.lone_esc(kind, lambda kind=kind: form(kind), ready)
        if best is None:
            return
        print("%s: no flag sent; a lone Esc ended the form in %.0f ms" % (kind, best * 1000))


def opt_out():
    """VELLUMIX_KEYBOARD_PROTOCOL=0: the terminal is not even asked, though it speaks the
    protocol; keys it sends in the protocol's forms all the same (left pushed by a program that
    crashed) still work."""
    s = form("protocol", extra_env={"VELLUMIX_KEYBOARD_PROTOCOL": "0"})
    try:
        if not s.started():
            return
        s.typed(b"ok")
        s.write(CSI + b"57425u" + b"!" + CR)  # the keypad's Insert, then "!" inserted
        expect_result(s, (ENTER + CHANGED, "ok!".ljust(WIDTH)), "opted out: ok, Insert, !, Enter")
        if s.events:
            fail("opted out: the program sent %s" % s.events)
        given_back(s, "opted out")
    finally:
        s.close()


# --- Esc at once ---

# The read must end within 5 ms of the protocol's Esc. The program's own reaction is measured:
# from the write of Esc to the pop the program sends as it gives the terminal back. Under load a
# wake-up can take longer than that, so the test asserts ESC_BOUND_S on the best of up to
# ESC_TRIES runs, which a program that waits out a lone Esc's 25 ms can never meet, and prints the
# median and the worst.
ESC_TARGET_S = 0.005
ESC_BOUND_S = 0.015
ESC_TRIES = 7


def esc_at_once():
    """Under the protocol, Esc (CSI 27 u) ends the read at once: no wait for the rest of a
    sequence; and a lone Esc byte waits for the rest of its sequence as any sequence does."""
    times = []
    for _ in range(ESC_TRIES):
        s = form("protocol")
        try:
            if not started_with_protocol(s, "Esc"):
                return
            s.wait_until(lambda out: last_mode(out, rb"25") == "h", RESULT_TIMEOUT_S)
            if not base.until(s.answers_taken):  # the program is waiting for the key
                fail("Esc: the program never read the answers and waited")
            s.pump(0)
            mark = len(s.output)
            t0 = time.monotonic()
            os.write(s.master, ESC_KEY)
            while POP not in s.output[mark:] and time.monotonic() - t0 < RESULT_TIMEOUT_S:
                s.pump(0.0005)
            times.append(time.monotonic() - t0)
            expect_result(s, (ESC_CODE, BLANK), "the protocol's Esc")
            given_back(s, "Esc")
        finally:
            s.close()
        if len(times) >= 3 and statistics.median(times) < ESC_TARGET_S:
            break
    # With the flag pushed, an Esc byte alone is no key but the start of a sequence: the rest of
    # one cut in transit is waited for as long as any, where without the protocol the Esc would
    # be taken as the Esc key after its 25 ms.
    s = form("protocol")
    try:
        if not started_with_protocol(s, "a cut sequence"):
            return
        s.write(ESC)
        time.sleep(0.06)
        s.write(b"[A")
        expect_result(s, (base.UP, BLANK), "under the protocol, ESC and [A 60 ms later")
    finally:
        s.close()

    ms = sorted(t * 1000 for t in times)
    print("Esc to the terminal given back, %d runs: median %.2f ms, best %.2f ms, worst %.2f ms" %
          (len(ms), statistics.median(ms), ms[0], ms[-1]))
    if ms[0] >= ESC_BOUND_S * 1000:
        fail("Esc ended the read %.1f ms after it at best, want under %.0f ms" % (
            ms[0], ESC_BOUND_S * 1000))


# --- Every way out ---

def ways_out():
    """Every way out pops the flag it pushed and turns bracketed paste off: a normal end, Esc, a
    console error, the host's std::exit inside its form code, Ctrl-C and Ctrl-\\ in the protocol's forms (which end the program as SIGINT and
    SIGQUIT do), and every signal that ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, the
    faults and the rest)."""
    cases = [
        # what                 options      keys after the push    result or status
        ("Enter",              [],          b"ok" + CR,            (ENTER + CHANGED, "ok".ljust(WIDTH))),
        ("Esc",                [],          ESC_KEY,               (ESC_CODE, BLANK)),
        ("a console error",    ["--fault"], CR,                    1),
        ("std::exit in the body", ["--exit", "3"], b"ok" + CR,     3),
        ("Ctrl-C as CSI 99;5u", [],         CTRL_C,                -signal.SIGINT),
        ("Ctrl-\\ as CSI 92;5u", [],        CTRL_BACKSLASH,        -signal.SIGQUIT),
    ]
    cases += [(base.signal_name(sig), [], sig, -sig) for sig in base.ENDING_SIGNALS]
    for what, options, action, want in cases:
        s = form("protocol", *options, extra_env=hands_off())
        try:
            if not started_with_protocol(s, what):
                return
            if isinstance(action, bytes):
                s.write(action)
            else:
                os.kill(s.proc.pid, action)
            if what == "a console error":
                if not s.wait_for(b"Hit any key", RESULT_TIMEOUT_S):
                    fail("a console error: no report")
                    continue
                s.write(ESC_KEY)
            if isinstance(want, tuple):
                expect_result(s, want, what)
            else:
                status = s.wait_exit(RESULT_TIMEOUT_S)
                if status != want:
                    fail("%s: want status %s, got %s" % (what, want, status))
            given_back(s, what)
        finally:
            s.close()
    print("%d ways out popped the flag" % len(cases))


def bytes_read(pid):
    """How many bytes the process has read so far (rchar of /proc/PID/io)."""
    with open("/proc/%d/io" % pid) as f:
        return int(next(line for line in f if line.startswith("rchar:")).split()[1])


def write_read(s, data):
    """Writes `data` once the program has read everything before it and waits, and waits until it
    has read `data` too and waits again: what it does with the bytes of one read is done. The
    program has read every key typed before (Session.typed saw it shown); what else comes to it is
    the terminal's answers (Terminal.answers_taken)."""
    def idle():
        s.pump(0)
        return s.answers_taken()
    if not base.until(idle):
        fail("the program never went idle")
    start = bytes_read(s.proc.pid)
    s.write(data)
    if not s.wait_until(lambda out: bytes_read(s.proc.pid) >= start + len(data) and
                        base.process_state(s.proc.pid) == "S", RESULT_TIMEOUT_S):
        fail("the program never read %r" % data)


def signal_keys_kept():
    """Ctrl-C in the protocol's form does what the tty's Ctrl-C does where the host ignores SIGINT
    or catches it: the form goes on, and what was typed with it in the same read is flushed, as
    the tty flushes its input."""
    for what, session in (("SIGINT ignored", {"ignore": signal.SIGINT}),
                          ("SIGINT caught by the host", {})):
        options = [] if "ignore" in session else ["--catch", str(int(signal.SIGINT))]
        s = form("protocol", *options, **session)
        try:
            if not started_with_protocol(s, what):
                return
            write_read(s, CTRL_C + b"x")
            s.typed(b"ok")
            s.write(CR)
            expect_result(s, (ENTER + CHANGED, "ok".ljust(WIDTH)), what + ": Ctrl-C x, ok, Enter")
            if options and b"Signal 2 caught: 1" not in s.output:
                fail("%s: the host's handler did not run once" % what)
            given_back(s, what)
        finally:
            s.close()


def protocol_job():
    """form_program as a job of job_shell.py (pty_e2e.Job) on a terminal that speaks the protocol."""
    return base.Job(terminal=lambda argv, **session: Terminal(argv, "protocol", **session))


def taken_again_on_fg(job, what, modes):
    """`fg` on the stopped form, "ab" typed before the stop: the screen repainted with the flag
    pushed once more and each of the private modes set again (bracketed paste, keypad transmit);
    then "c" and Enter end the read with "abc", and the terminal is given back."""
    s = job.session
    mark = len(s.output)
    job.shell("fg")
    if not s.wait_until(lambda out: base.ERASE in out[mark:] and s.flags() & 1, RESULT_TIMEOUT_S):
        fail("%s: no repaint with the flag pushed" % what)
        return
    off = [mode.decode() for mode in modes if last_mode(s.output, mode) != "h"]
    if off:
        fail("%s: the modes %s not on again" % (what, ", ".join(off)))
    s.typed(b"c")
    if s.stack != [1]:
        fail("%s: want the one flag pushed, got %s" % (what, s.stack))
    s.write(CR)
    expect_result(s, (ENTER + CHANGED, "abc".ljust(WIDTH)), what + ", c and Enter")
    given_back(s, what + ", Enter")


def suspend():
    """Ctrl-Z in the protocol's form (CSI 122;5u) suspends the program as the tty's Ctrl-Z does:
    the terminal given back (the flag popped, bracketed paste off) while it is stopped, and taken
    again on `fg` (pushed once more, paste on, the screen repainted); then the form goes on. A stop
    that no handler sees (SIGSTOP) pops nothing, and the continue after it pushes nothing. Where
    the stop cannot happen (the program's process group is orphaned, as when it is a tmux window's
    command), the terminal is given back and taken again at once."""
    stop = str(int(signal.SIGSTOP))
    for what, key, command, stopped_stack in (("Ctrl-Z", CTRL_Z, None, []),
                                              ("SIGSTOP", b"", "kill " + stop, [1])):
        job = protocol_job()
        s = job.session
        try:
            if not started_with_protocol(s, what):
                return
            s.typed(b"ab")
            if key:
                s.write(key)
            if command:
                job.shell(command)
            if not job.state("T"):
                continue
            s.drain()  # all it wrote before it stopped
            if s.stack != stopped_stack:
                fail("%s: stopped with the flags %s pushed, want %s" % (what, s.stack,
                                                                       stopped_stack))
            if not stopped_stack and (last_mode(s.output, rb"2004") != "l" or
                                      last_mode(s.output, rb"7") != "h"):
                fail("%s: stopped with the terminal not given back" % what)
            taken_again_on_fg(job, what + ", fg", (rb"2004",))
        finally:
            job.close()

    s = form("protocol")
    try:
        if not started_with_protocol(s, "Ctrl-Z, no stop"):
            return
        s.typed(b"ab")
        s.write(CTRL_Z)
        if not s.wait_until(lambda out: s.count("pop") == 1 and s.count("push") == 2,
                            RESULT_TIMEOUT_S):
            fail("Ctrl-Z that cannot stop: not given back and taken again (%s)" % s.events)
        s.typed(b"c")
        s.write(CR)
        expect_result(s, (ENTER + CHANGED, "abc".ljust(WIDTH)), "Ctrl-Z that cannot stop, c")
        given_back(s, "Ctrl-Z that cannot stop")
    finally:
        s.close()


def modes_given_back(s):
    """What is wrong with the terminal's settings as the program leaves them: the flag pushed,
    bracketed paste, autowrap or keypad transmit as the program sets them. Empty when none is."""
    wrong = []
    if s.stack:
        wrong.append("flags %s pushed" % s.stack)
    if s.underflow:
        wrong.append("a pop without its push")
    if last_mode(s.output, rb"2004") != "l":
        wrong.append("bracketed paste on")
    if last_mode(s.output, rb"7") != "h":
        wrong.append("autowrap off")
    if last_mode(s.output, rb"1") != "l":
        wrong.append("keypad transmit on")
    return wrong


def background_resume():
    """Stopped, then continued in the background by `bg`, the program stops on the terminal until
    `fg`; by then the terminal has its settings back (the flag popped, bracketed paste off,
    autowrap on, keypad transmit off), whichever stop it was: a Ctrl-Z, whose handler gives them
    back, or a SIGSTOP, which no handler sees, so that the shell has them back once the program is
    a background job. `kill %1` (SIGTERM, then SIGCONT) then ends it without a byte more, and the
    shell's modes untouched; `fg` takes the terminal again, the flag pushed once."""
    tstp, stop = (str(int(s)) for s in (signal.SIGTSTP, signal.SIGSTOP))
    cases = [
        # what                stop                 then
        ("SIGSTOP, bg, kill", ("shell", "kill " + stop), "kill"),
        ("Ctrl-Z, bg, kill",  ("key", CTRL_Z),           "kill"),
        ("SIGTSTP, bg, kill", ("shell", "kill " + tstp), "kill"),
        ("SIGSTOP, bg, fg",   ("shell", "kill " + stop), "fg"),
    ]
    for what, (kind, arg), then in cases:
        job = protocol_job()
        s = job.session
        try:
            if not started_with_protocol(s, what):
                return
            s.typed(b"ab")
            if kind == "key":
                s.write(arg)
            else:
                job.shell(arg)
            if not job.state("T"):
                continue
            job.shell("bg")
            # Continued, it looks for the foreground and stops on the terminal again.
            def stopped_given_back():
                s.pump(0)
                return base.process_state(job.pid) == "T" and not modes_given_back(s)
            if not base.until(stopped_given_back):
                fail("%s: stopped in the background with the terminal not given back: %s" % (
                    what, ", ".join(modes_given_back(s)) or "not stopped"))
            s.pump(0.05)
            if then == "kill":
                mark = len(s.output)
                modes = s.modes()
                job.shell("kill %d" % signal.SIGTERM)
                job.shell("kill %d" % signal.SIGCONT)
                status = s.wait_exit(RESULT_TIMEOUT_S)
                if status != 128 + signal.SIGTERM:
                    fail("%s: the shell ended with %s, want %d (the job's SIGTERM)" % (
                        what, status, 128 + signal.SIGTERM))
                wrong = modes_given_back(s)
                if wrong:
                    fail("%s: the terminal left with %s" % (what, ", ".join(wrong)))
                if ESC in s.output[mark:]:
                    fail("%s: written from the background as it ended: %r" % (
                        what, bytes(s.output[mark:])[:80]))
                if s.modes() != modes:
                    fail("%s: the shell's modes changed as the program ended" % what)
                continue
            taken_again_on_fg(job, what, (rb"2004", rb"1"))
        finally:
            job.close()


# --- The same screens ---

class Screen:
    """A terminal emulator's screen (libvterm, through ctypes) of 25 x 80, fed a program's
    output."""

    class Pos(ctypes.Structure):
        _fields_ = [("row", ctypes.c_int), ("col", ctypes.c_int)]

    class Rect(ctypes.Structure):
        _fields_ = [("start_row", ctypes.c_int), ("end_row", ctypes.c_int),
                    ("start_col", ctypes.c_int), ("end_col", ctypes.c_int)]

    def __init__(self, rows=25, cols=80):
        name = ctypes.util.find_library("vterm")
        if name is None:
            raise RuntimeError("libvterm is not installed (Debian: libvterm-dev)")
        lib = self.lib = ctypes.CDLL(name)
        lib.vterm_new.restype = ctypes.c_void_p
        lib.vterm_new.argtypes = [ctypes.c_int, ctypes.c_int]
        lib.vterm_set_utf8.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.vterm_obtain_screen.restype = ctypes.c_void_p
        lib.vterm_obtain_screen.argtypes = [ctypes.c_void_p]
        lib.vterm_obtain_state.restype = ctypes.c_void_p
        lib.vterm_obtain_state.argtypes = [ctypes.c_void_p]
        lib.vterm_screen_reset.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.vterm_input_write.restype = ctypes.c_size_t
        lib.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        lib.vterm_screen_get_text.restype = ctypes.c_size_t
        lib.vterm_screen_get_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                              self.Rect]
        lib.vterm_state_get_cursorpos.argtypes = [ctypes.c_void_p, ctypes.POINTER(self.Pos)]
        lib.vterm_free.argtypes = [ctypes.c_void_p]
        self.rows, self.cols = rows, cols
        self.vt = lib.vterm_new(rows, cols)
        lib.vterm_set_utf8(self.vt, 1)
        self.screen = lib.vterm_obtain_screen(self.vt)
        lib.vterm_screen_reset(self.screen, 1)

    def feed(self, data):
        self.lib.vterm_input_write(self.vt, bytes(data), len(data))

    def text(self):
        """The rows as text, and the cursor's position."""
        rows = []
        buf = ctypes.create_string_buffer(self.cols * 4 + 1)
        for r in range(self.rows):
            n = self.lib.vterm_screen_get_text(self.screen, buf, len(buf),
                                               self.Rect(r, r + 1, 0, self.cols))
            rows.append(buf.raw[:n].decode("utf-8", "replace").rstrip())
        pos = self.Pos()
        self.lib.vterm_state_get_cursorpos(self.lib.vterm_obtain_state(self.vt), ctypes.byref(pos))
        return rows, (pos.row, pos.col)

    def close(self):
        self.lib.vterm_free(self.vt)


# The editing keys, each in the forms a terminal sends without the protocol and in the forms a
# terminal that speaks it sends once the disambiguate flag is pushed: the keypad's keys as the
# protocol's own numbers, Ctrl with a letter as CSI code ; 5 u, Num Lock and Caps Lock among the
# modifiers where the protocol reports them.
KEYS = {
    #  name          legacy             protocol
    "Left":         (CSI + b"D",       CSI + b"57417u"),          # the keypad's Left
    "Right":        (CSI + b"C",       CSI + b"57418u"),          # the keypad's Right
    "Home":         (CSI + b"H",       CSI + b"57423u"),          # the keypad's Home
    "End":          (CSI + b"F",       CSI + b"57424;129u"),      # the keypad's End, Num Lock
    "Insert":       (CSI + b"2~",      CSI + b"57425u"),          # the keypad's Insert
    "Delete":       (CSI + b"3~",      CSI + b"3;129~"),          # Delete, Num Lock
    "Backspace":    (b"\x7F",          b"\x7F"),                  # the same in both
    "Ctrl-Y":       (b"\x19",          CSI + b"121;5u"),
    "Ctrl-Y locks": (b"\x19",          CSI + b"121;197u"),        # Ctrl, Caps Lock, Num Lock
    "Ctrl-End":     (CSI + b"1;5F",    CSI + b"1;133F"),          # Ctrl, Num Lock
    "Shift-F2":     (CSI + b"1;2Q",    CSI + b"12;2~"),
    "PgUp":         (CSI + b"5~",      CSI + b"57421u"),          # the keypad's PgUp
    "Enter":        (CR,               CSI + b"57414u"),          # the keypad's Enter
    "Esc":          (ESC,              ESC_KEY),
    "1":            (b"1",             CSI + b"57400u"),          # the keypad's 1
}

EDITING_CASES = [
    # what                 keys (names of KEYS, or text)                         result
    ("insert and delete",  ["abcdef", "Home", "Right", "Delete", "Insert", "X", "End", "Left",
                            "Left", "Left", "Left", "Backspace", "Enter"],       (ENTER + CHANGED, "aXcd f    ")),
    ("Ctrl-Y and keypad",  ["hello", "Left", "Left", "Ctrl-Y", "1", "Ctrl-Y locks", "Left",
                            "Ctrl-Y", "Right", "1", "Enter"],                   (ENTER + CHANGED, "hel 1     ")),
    ("Ctrl-End",           ["ab", "Ctrl-End"],                                   (14 + CHANGED, "ab".ljust(WIDTH))),
    ("Shift-F2",           ["ab", "Home", "Shift-F2"],                           (14 + CHANGED, "ab".ljust(WIDTH))),
    ("PgUp",               ["z", "PgUp"],                                        (PGUP + CHANGED, "z".ljust(WIDTH))),
    ("Esc",                ["xyz", "Esc"],                                       (ESC_CODE + CHANGED, BLANK)),
]


def type_keys(s, names, form_index):
    """Types the keys `names`, each in one write, in their legacy (0) or protocol (1) forms."""
    for name in names:
        s.write(KEYS[name][form_index] if name in KEYS else name.encode())


def final_screen(s):
    """The screen the program left, with the protocol's own sequences (which libvterm may read as
    other commands) taken out first."""
    screen = Screen()
    try:
        screen.feed(CONTROL.sub(lambda m: m.group(0) if m.group(1) == b"" and m.group(3) == b"c"
                                else b"", bytes(s.output)))
        return screen.text()
    finally:
        screen.close()


def editing_keys():
    """The editing keys in the protocol's forms give the same final screen, and the same result,
    as in their legacy forms; both are the result the field editor's rules give."""
    for what, names, want in EDITING_CASES:
        screens = []
        for form_index, kind in enumerate(("attributes", "protocol")):
            s = form(kind)
            try:
                if not s.started():
                    return
                if kind == "protocol" and not s.pushed():
                    fail("%s: the flag was never pushed" % what)
                    return
                s.wait_until(lambda out: last_mode(out, rb"25") == "h", RESULT_TIMEOUT_S)
                type_keys(s, names, form_index)
                expect_result(s, want, "%s, in the keys' forms on the %s terminal" % (what, kind))
                screens.append(final_screen(s))
            finally:
                s.close()
        if screens[0] != screens[1]:
            rows0, rows1 = screens[0][0], screens[1][0]
            diff = [(i + 1, a, b) for i, (a, b) in enumerate(zip(rows0, rows1)) if a != b]
            fail("%s: the final screens differ: rows %s, cursor %s against %s" % (
                what, diff, screens[0][1], screens[1][1]))
        elif "Field: :" not in "\n".join(screens[0][0]):
            fail("%s: the final screen does not show the form: %s" % (what, screens[0][0]))
    print("%d key sequences: the same final screen in both forms" % len(EDITING_CASES))


# --- Bracketed paste ---

def paste(text):
    return PASTE_START + text + PASTE_END


# How long a paste under way waits for its next byte (KeyDecoder::kPasteTimeoutMs), and a pause
# past it.
PASTE_TIMEOUT_S = 3.0
PAST_PASTE_TIMEOUT_S = PASTE_TIMEOUT_S + 0.8


def pastes():
    """Bracketed paste: on while the form runs and off on the way out; inside a paste only text
    and line ends are keys, so a pasted Esc, Ctrl-End (CSI 1;5F), Ctrl-C in the protocol's form
    or answer types nothing, and a three-line record fills three fields; a paste whose end never
    comes is ended after the paste timeout, and what it held is dropped."""
    typed_ok = (ENTER + CHANGED, "ok".ljust(WIDTH))
    cases = [
        # what                        terminal      fields  sent, then after the pause  result
        ("a pasted Esc",              "silent",     1, [paste(b"o" + ESC + b"k"), CR],     typed_ok),
        ("a pasted lone Esc",         "silent",     1, [paste(ESC), b"ok" + CR],           typed_ok),
        ("a pasted CSI 1;5F",         "silent",     1, [paste(CSI + b"1;5F"), b"ok" + CR], typed_ok),
        ("a pasted Ctrl-Y",           "silent",     1, [b"ok", paste(b"\x19"), CR],        typed_ok),
        ("pasted protocol keys",      "protocol",   1, [paste(ESC_KEY + CTRL_C + CTRL_Z + b"ok"
                                                              + CSI + b"?1u"), CR],       typed_ok),
        ("a pasted marker in a paste", "silent",    1, [paste(PASTE_START + b"ok"), CR],   typed_ok),
        ("a cut paste's tail",        "silent",     1, [PASTE_START + b"ok" + CSI + b"1;5",
                                                        b"F" + CR],
         (ENTER + CHANGED, "okF".ljust(WIDTH))),
        ("a cut paste's end marker",  "silent",     1, [PASTE_START + b"ok" + CSI + b"201",
                                                        CSI + b"D" + b"!" + CR],
         (ENTER + CHANGED, "o!".ljust(WIDTH))),
    ]
    for what, kind, fields, pieces, want in cases:
        s = form(kind, "--fields", str(fields))
        try:
            if not s.started():
                return
            if kind == "protocol" and not s.pushed():
                fail("%s: the flag was never pushed" % what)
                continue
            if last_mode(s.output, rb"2004") != "h":
                fail("%s: bracketed paste not turned on" % what)
            for i, piece in enumerate(pieces):
                if i:
                    # Past the time a cut paste, or a cut sequence, is waited for.
                    cut = pieces[i - 1].rfind(PASTE_START) > pieces[i - 1].rfind(PASTE_END)
                    time.sleep(PAST_PASTE_TIMEOUT_S if cut else 0.8)
                s.write(piece)
            expect_result(s, want, what)
            given_back(s, what)
        finally:
            s.close()

    # A record pasted line by line into a form of three fields: each line end is Enter, which
    # moves on to the next field; the last one ends the read past the form's end.
    s = form("silent", "--fields", "3")
    try:
        if s.started():
            s.write(paste(b"Ann\r\nBo\nCy\r"))
            expect_result(s, (ENTER + CHANGED, "Ann".ljust(WIDTH)), "a three-line record")
            for n, value in ((2, "Bo"), (3, "Cy")):
                line = b"Field %d value [%s]" % (n, value.ljust(WIDTH).encode())
                if line not in s.output:
                    fail("a three-line record: no %r" % line)
    finally:
        s.close()


def paste_never_presses_a_key():
    """No byte of a paste acts as a key, whatever it is and however it comes: a sequence with the
    8-bit CSI or SS3 of a UTF-8 locale (U+009B, U+008F), which once ended the read as PgDn,
    Ctrl-End or Down; Ctrl-C, Ctrl-\\ and Ctrl-Z as bytes, which once ended or stopped the program
    as the tty raised their signals; and the tail of a paste that pauses in the middle (a slow or
    congested link) for 700 ms, or 2 s twice, which was once read as keys. Each paste is followed
    by Enter: the read must end there, with the paste's text in the field."""
    cases = [
        # what                         pieces, a pause of the seconds given before each
        ("8-bit CSI 6 ~ (PgDn)",       [(0, paste(b"ab\xC2\x9B" b"6~cd"))]),
        ("8-bit CSI 1;5F (Ctrl-End)",  [(0, paste(b"ab\xC2\x9B" b"1;5Fcd"))]),
        ("8-bit SS3 B (Down)",         [(0, paste(b"ab\xC2\x8F" b"Bcd"))]),
        ("Ctrl-C",                     [(0, paste(b"ab\x03cd"))]),
        ("Ctrl-\\",                     [(0, paste(b"ab\x1Ccd"))]),
        ("Ctrl-Z",                     [(0, paste(b"ab\x1Acd"))]),
        ("paused 700 ms before PgDn",  [(0, PASTE_START + b"ab"), (0.7, CSI + b"6~cd" + PASTE_END)]),
        ("paused 2 s twice",           [(0, PASTE_START + b"ab"), (2.0, CSI + b"6~c"),
                                        (2.0, b"d" + CSI + b"1;5F" + PASTE_END)]),
    ]
    want = (ENTER + CHANGED, "abcd".ljust(WIDTH))
    for what, pieces in cases:
        s = form("silent")
        try:
            if not s.started():
                return
            for i, (pause, piece) in enumerate(pieces):
                time.sleep(pause)
                if i + 1 < len(pieces):
                    # The pause after it counts from when the program has read it.
                    write_read(s, piece)
                else:
                    s.write(piece)
            s.write(CR)
            expect_result(s, want, "a paste with " + what + ", then Enter")
            given_back(s, what)
        finally:
            s.close()


CASES = {f.__name__: f for f in (detection, no_protocol, opt_out, esc_at_once, ways_out,
                                  signal_keys_kept, suspend, background_resume, editing_keys,
                                  pastes, paste_never_presses_a_key)}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in CASES:
        print("usage: %s {%s} FORM_PROGRAM" % (sys.argv[0], ",".join(CASES)), file=sys.stderr)
        sys.exit(2)
    base.FORM_PROGRAM = os.path.realpath(sys.argv[2])
    CASES[sys.argv[1]]()
    if base.failures:
        sys.exit(1)
    print("%s: all checks passed" % sys.argv[1])
