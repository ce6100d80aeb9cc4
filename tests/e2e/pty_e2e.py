#!/usr/bin/env python3
"""The terminal backend on a pseudo-terminal of its own, in the situations a person meets on slow
links and odd terminals: sequences cut in transit, a terminal that stops reading, fatal signals,
a paste into a full field with the bell on, and terminals of the system's database that send
8-bit controls, ask for padding, or send ESC [ M for F1.

    tests/e2e/pty_e2e.py CASE FORM_PROGRAM

FORM_PROGRAM is tests/e2e/form_program.cpp's program. It runs as the leader of a session of its
own, the pseudo-terminal being its controlling terminal; this script holds the master (what a
terminal emulator would hold) and keeps the slave open too, so that it can read the terminal's
modes after the program has ended and so that the program's end never hangs the terminal up.
Every wait is bounded and generous: nothing here depends on the machine being idle.

CASE is one of the functions named in CASES below. Exit status 0 passed, 1 failed.
"""
import fcntl
import os
import re
import resource
import select
import signal
import struct
import subprocess
import sys
import termios
import time

STARTUP_TIMEOUT_S = 10.0
RESULT_TIMEOUT_S = 10.0
TITLE = b"Test form: one field below."
# The line form_program prints once the terminal is given back.
RESULT = re.compile(rb"Readkey (\d+) value \[([^\]\r\n]*)\]")
# Written to the slave by this script once the program has ended (Session.wait_exit).
DRAIN_MARK = b"<end of the program's output>"
WIDTH = 10
BLANK = " " * WIDTH

ESC = b"\x1B"
BEL = b"\x07"
CR = b"\r"  # Enter, in the program's raw mode

# Exit codes (form/include/vellumix/form.hpp).
UP = 4
PGDN = 7
ESC_CODE = 12
ENTER = 16
CHANGED = 256

failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def set_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


class Session:
    """One run of a program on a fresh pseudo-terminal of `rows` x `cols`."""

    def __init__(self, argv, rows=25, cols=80, extra_env=None, speed=None):
        self.master, self.slave = os.openpty()
        set_size(self.master, rows, cols)
        os.set_blocking(self.master, False)
        if speed is not None:
            # The line speed the terminal reports (a pseudo-terminal's own is 38400 bits/s).
            modes = termios.tcgetattr(self.slave)
            modes[4] = modes[5] = speed
            termios.tcsetattr(self.slave, termios.TCSANOW, modes)
        # The modes the program finds, to compare with what it leaves.
        self.modes_before = termios.tcgetattr(self.slave)
        env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        env.update(extra_env or {})

        def take_terminal():
            # Runs in the child after setsid(): the pseudo-terminal becomes its controlling
            # terminal, and a fatal signal leaves no core file behind.
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.proc = subprocess.Popen(argv, stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                     start_new_session=True, preexec_fn=take_terminal, env=env)
        self.output = bytearray()
        self.drained = False

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)

    def pump(self, timeout):
        """Reads what the program has written, waiting up to `timeout` for the first byte."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        while ready:
            try:
                chunk = os.read(self.master, 65536)
            except BlockingIOError:
                return
            if not chunk:
                return
            self.output += chunk

    def wait_until(self, predicate, timeout):
        """True once predicate(output) holds."""
        deadline = time.monotonic() + timeout
        while not predicate(self.output):
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            self.pump(min(left, 0.05))
        return True

    def wait_for(self, text, timeout):
        """True once `text` shows in the output."""
        return self.wait_until(lambda out: text in out, timeout)

    def started(self):
        if self.wait_for(TITLE, STARTUP_TIMEOUT_S):
            return True
        fail("the form never appeared")
        return False

    def write(self, data, timeout=RESULT_TIMEOUT_S):
        """Writes all of `data` to the terminal, reading the program's output meanwhile so that
        neither side blocks the other. False when the terminal would not take it in time."""
        deadline = time.monotonic() + timeout
        view = memoryview(data)
        while view:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            readable, writable, _ = select.select([self.master], [self.master], [], left)
            if readable:
                self.pump(0)
            if writable:
                try:
                    view = view[os.write(self.master, view):]
                except BlockingIOError:
                    pass
        return True

    def wait_exit(self, timeout):
        """The program's status (negative: the signal it died by), or None if it still runs.
        Once it has ended, all it wrote has been read."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < deadline:
            self.pump(0.02)
        if self.proc.returncode is not None and not self.drained:
            # What the program wrote last may still be on its way to the master: a mark written
            # to the slave now comes after it, and once the mark is read, so is all of that.
            os.write(self.slave, DRAIN_MARK)
            if not self.wait_for(DRAIN_MARK, RESULT_TIMEOUT_S):
                fail("the program's last output never arrived")
            self.output = self.output.replace(DRAIN_MARK, b"")
            self.drained = True
        return self.proc.returncode

    def result(self, timeout=RESULT_TIMEOUT_S):
        """(readkey, value) from the program's last line once it has ended, or None."""
        if self.wait_exit(timeout) is None:
            return None
        found = RESULT.findall(self.output)
        if not found:
            return None
        readkey, value = found[-1]
        # Latin-1: one character per byte, so that a value compares byte for byte.
        return int(readkey), value.decode("latin-1")

    def modes(self):
        return termios.tcgetattr(self.slave)


def form(*options, extra_env=None, speed=None):
    return Session([FORM_PROGRAM, "--width", str(WIDTH), *options], extra_env=extra_env,
                   speed=speed)


def show(result):
    return "Readkey %d value [%s]" % (result[0], ascii(result[1])[1:-1]) if result else "no result"


def expect_result(session, want, what):
    got = session.result()
    if got != want:
        fail("%s: want %s, got %s (exit status %s)" % (what, show(want), show(got),
                                                      session.proc.returncode))


# --- Fault 2: a sequence cut in transit ---

GAP_S = 0.03  # a slow link's gap inside a sequence: more than the lone-Esc rule's 25 ms


def cut_sequence():
    """The rest of a sequence arriving late still belongs to it, a control string never finished
    types nothing, and a lone Esc still ends the form at once."""
    # Each case sends its pieces GAP_S apart. If the program then ends by itself, its result must
    # be one of `ends` (None: it must not end). If it still runs 2 s later (a decoder may drop a
    # sequence whose rest came too late), Enter must end it with `after_enter`: nothing of the
    # sequence typed.
    up = {(UP, BLANK)}
    cases = [
        # what                           pieces                           ends  after_enter
        ("ESC [ and A 30 ms later",      [ESC + b"[", b"A"],              up,   (ENTER, BLANK)),
        ("ESC O and A 30 ms later",      [ESC + b"O", b"A"],              up,   (ENTER, BLANK)),
        ("a title cut after ESC ]",      [ESC + b"]", b"0;title" + BEL],  None, (ENTER, BLANK)),
        ("a title cut inside its text",  [ESC + b"]0;ti", b"tle" + BEL],  None, (ENTER, BLANK)),
        ("a title never finished",       [ESC + b"]0;title"],             None, (ENTER, BLANK)),
    ]
    # (A UTF-8 character cut in two cannot be told here: no field takes a character beyond ASCII.)
    for what, pieces, ends, after_enter in cases:
        s = form()
        try:
            if not s.started():
                return
            for i, piece in enumerate(pieces):
                if i:
                    time.sleep(GAP_S)
                s.write(piece)
            if s.wait_exit(2.0) is None:
                s.write(CR)
                expect_result(s, after_enter, what + ", then Enter")
            elif s.result() not in (ends or ()):
                fail("%s: the program ended by itself with %s" % (what, show(s.result())))
        finally:
            s.close()

    # A lone Esc: the read ends without waiting for a sequence that does not come. Best of three,
    # so that a busy machine cannot fail it, while a decoder that holds a lone Esc for hundreds
    # of milliseconds fails every run.
    bound_s = 0.3
    times = []
    for _ in range(3):
        s = form()
        try:
            if not s.started():
                return
            t0 = time.monotonic()
            s.write(ESC)
            got = s.result()
            times.append(time.monotonic() - t0)
            if got != (ESC_CODE, BLANK):
                fail("a lone Esc: want Readkey %d, got %s" % (ESC_CODE, show(got)))
                return
        finally:
            s.close()
        if min(times) < bound_s:
            break
    if min(times) >= bound_s:
        fail("a lone Esc: the form ended %.0f ms after it at best, want under %.0f ms" % (
            min(times) * 1000, bound_s * 1000))
    print("a lone Esc ended the form in %.0f ms" % (min(times) * 1000))


# --- Fault 3: a terminal that stops reading ---

# How soon an ending signal must end the program whose terminal takes no output. Giving the
# terminal back waits for it only briefly, half a second, so this is no race with the machine's
# load; a program blocked in its write never ends at all.
END_BOUND_S = 1.0

def frozen_terminal():
    """The program writing to a terminal that takes no more output (a frozen link) still ends by
    SIGTERM, SIGINT and SIGHUP within a bound, and leaves the terminal's modes as it found them."""
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(sig).name
        s = form()
        try:
            if not s.started():
                return
            # From now on nobody reads the master. Each change of size makes the program repaint
            # the whole screen, until the terminal's buffer is full and the slave takes nothing.
            sizes = [(25, 80), (30, 100)]
            deadline = time.monotonic() + 20.0
            i = 0
            while select.select([], [s.slave], [], 0)[1] and time.monotonic() < deadline:
                i += 1
                set_size(s.master, *sizes[i % 2])
                time.sleep(0.002)
            if select.select([], [s.slave], [], 0)[1]:
                fail("%s: the terminal never filled up after %d resizes" % (name, i))
                return
            # A few more, so that a repaint is certainly waiting to go out.
            for j in range(10):
                set_size(s.master, *sizes[j % 2])
                time.sleep(0.01)
            print("%s: the terminal was full after %d resizes" % (name, i))
            t0 = time.monotonic()
            os.kill(s.proc.pid, sig)
            try:
                status = s.proc.wait(timeout=3.0)
            except subprocess.TimeoutExpired:
                fail("%s: the program still runs 3 s after the signal, its terminal frozen" % name)
                continue
            took = time.monotonic() - t0
            if took > END_BOUND_S:
                fail("%s: the program ended %.0f ms after the signal, want within %.0f ms" % (
                    name, took * 1000, END_BOUND_S * 1000))
            if status != -sig:
                fail("%s: want death by the signal, got status %d" % (name, status))
            if s.modes() != s.modes_before:
                fail("%s: the terminal's modes were not restored" % name)
            print("%s ended the program %.0f ms after it was sent" % (name, took * 1000))
        finally:
            s.close()


# --- Fault 4: fatal signals ---

def last_mode(output, mode):
    """'h' or 'l': the last setting of DEC private `mode` in `output`, or None."""
    found = re.findall(rb"\x1B\[\?" + mode + rb"([hl])", output)
    return found[-1].decode() if found else None


def last_sgr(output):
    """The parameters of the last colour setting (SGR) in `output`, b"" for a reset, or None."""
    found = re.findall(rb"\x1B\[([0-9;]*)m", output)
    return None if not found else b"" if found[-1] in (b"", b"0") else found[-1]


def fatal_signals():
    """A fatal signal gives the terminal back (modes, autowrap, cursor, colours) and the process
    still dies by that signal."""
    # A sanitizer build's runtime catches these signals itself and ends by abort(): it is told to
    # leave them to the program, whose own handlers are under test.
    asan = os.environ.get("ASAN_OPTIONS", "")
    hands_off = {"ASAN_OPTIONS": (asan + ":" if asan else "") +
                 "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"}
    for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT):
        name = signal.Signals(sig).name
        # Waiting for a key before its read, the program has autowrap off, the cursor hidden and
        # the field's colours set: each of them has to be undone.
        s = form("--wait-first", extra_env=hands_off)
        try:
            if not s.started():
                return
            if not s.wait_until(lambda out: last_mode(out, rb"7") == "l" and
                                last_mode(out, rb"25") == "l" and last_sgr(out) not in (None, b""),
                                5.0):
                fail("%s: the program never reached the state this test needs" % name)
                return
            os.kill(s.proc.pid, sig)
            status = s.wait_exit(5.0)
            if status is None:
                fail("%s: the program did not end" % name)
                continue
            if status != -sig:
                fail("%s: want death by %s, got status %d" % (name, name, status))
            if s.modes() != s.modes_before:
                lflag = s.modes()[3]
                fail("%s: terminal modes not restored (icanon %s, echo %s)" % (
                    name, bool(lflag & termios.ICANON), bool(lflag & termios.ECHO)))
            if last_mode(s.output, rb"7") != "h":
                fail("%s: autowrap left off" % name)
            if last_mode(s.output, rb"25") != "h":
                fail("%s: the cursor left hidden" % name)
            if last_sgr(s.output) != b"":
                fail("%s: the colours not reset after the last colour change" % name)
        finally:
            s.close()


# --- Fault 5: bell storm ---

def bell_storm():
    """With Bell and Confirm on, a paste of 100,000 characters into a field it fills rings the
    bell a handful of times (once per screen update at most), not once per character."""
    paste = 100_000
    most_bells = 100
    s = form("--bell", "--confirm")
    try:
        if not s.started():
            return
        start = len(s.output)
        if not s.write(b"x" * paste + CR, timeout=60.0):
            fail("the paste was not taken within 60 s")
            return
        got = s.result(timeout=30.0)
        if got != (ENTER + CHANGED, "x" * WIDTH):
            fail("after the paste and Enter: want Readkey %d value [%s], got %s" % (
                ENTER + CHANGED, "x" * WIDTH, got))
        bells = s.output.count(BEL, start)
        print("%d characters pasted: %d bell bytes sent" % (paste, bells))
        if bells < 1:
            fail("the bell never rang")
        if bells > most_bells:
            fail("%d bell bytes for one paste, want at most %d" % (bells, most_bells))
    finally:
        s.close()


# --- Terminals of the system's database (Debian: ncurses-term) ---

SKIPPED = 77  # the exit status that tells ctest a case was skipped


def have_entries(*terms):
    """True when the system's database has all of `terms`; otherwise says which is missing."""
    for term in terms:
        if subprocess.run(["infocmp", term], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            print("SKIP: no terminfo entry for %s (Debian: ncurses-term)" % term)
            return False
    return True


def c1_in_utf8(data):
    """`data` with each C1 control byte (0x80-0x9F) written as its character in UTF-8."""
    return b"".join(bytes([0xC2, b]) if 0x80 <= b <= 0x9F else bytes([b]) for b in data)


# C1 sequences that are no key: a device attributes answer, an unknown CSI number, an unknown
# SS3 final, a title ended by ST, a status string ended by ST, bracketed paste markers, and IND,
# a C1 control of its own. None of it may be typed.
UNKNOWN_C1 = (b"\x9b?62;1;6c" b"\x9b99~" b"\x8fz" b"\x9d0;title\x9c" b"\x901$r0m\x9c"
              b"\x9b200~" b"\x9b201~" b"\x84")


def eight_bit_controls():
    """Terminals that send 8-bit controls: their keys, CSI and SS3 as C1 controls, work in the C
    locale (one byte each) and in UTF-8 (U+009B, U+008F), and an unknown C1 sequence is never
    typed."""
    if not have_entries("vt220-8bit", "xterm-8bit"):
        sys.exit(SKIPPED)
    typed_ok = (ENTER + CHANGED, "ok".ljust(WIDTH))
    cases = [
        # TERM          locale     bytes typed                          result
        ("vt220-8bit", "C",       b"\x9b6~",                            (PGDN, BLANK)),
        ("xterm-8bit", "C",       b"\x8fA",                             (UP, BLANK)),
        ("vt220-8bit", "C.UTF-8", c1_in_utf8(b"\x9b6~"),                (PGDN, BLANK)),
        ("xterm-8bit", "C.UTF-8", c1_in_utf8(b"\x8fA"),                 (UP, BLANK)),
        ("vt220-8bit", "C",       UNKNOWN_C1 + b"ok" + CR,              typed_ok),
        ("xterm-8bit", "C.UTF-8", c1_in_utf8(UNKNOWN_C1) + b"ok" + CR,  typed_ok),
    ]
    for term, locale, typed, want in cases:
        what = "%s in %s, %s" % (term, locale, ascii(typed))
        s = form(extra_env={"TERM": term, "LC_ALL": locale})
        try:
            if not s.started():
                return
            s.write(typed)
            expect_result(s, want, what)
        finally:
            s.close()


def padding():
    """wy75ap asks for a mandatory 10 ms pad after smkx and after rmkx ($<10/>): on a line of
    9600 bits/s that is ten NUL pad characters after each, and no byte of the mark reaches the
    terminal, on entry, while the form runs, or on the way out."""
    if not have_entries("wy75ap"):
        sys.exit(SKIPPED)
    smkx = ESC + b"[?1h" + ESC + b"="
    rmkx = ESC + b"[?1l" + ESC + b">"
    pad = b"\0" * 10  # 10 ms at 9600 bits/s, ten bits a character
    s = form(extra_env={"TERM": "wy75ap"}, speed=termios.B9600)
    try:
        if not s.started():
            return
        s.write(b"ok" + CR)
        expect_result(s, (ENTER + CHANGED, "ok".ljust(WIDTH)), "wy75ap, ok and Enter")
        out = bytes(s.output)
        if b"$<" in out:
            at = out.index(b"$<")
            fail("a padding mark was sent: %r" % out[max(0, at - 12):at + 8])
        title_at = out.find(TITLE)
        if not re.search(re.escape(smkx + pad) + b"[^\0]", out[:title_at]):
            fail("smkx and ten pad characters, no more, are not sent before the form: %r" %
                 out[:40])
        result_at = out.rfind(b"Readkey")
        if not re.search(re.escape(rmkx + pad) + b"[^\0]", out[title_at:result_at]):
            fail("rmkx and ten pad characters, no more, are not sent after the form")
    finally:
        s.close()


def sco_function_keys():
    """F1 on the SCO consoles and the terminals that follow them is ESC [ M: the key F1, which the
    form ignores, and never the start of a mouse report (the program never asks for one) that
    takes the next three keys. F1, then x, y and z 100 ms apart, types xyz."""
    terms = ("putty-sco", "scoansi", "cons25", "xterm-sco")
    if not have_entries(*terms):
        sys.exit(SKIPPED)
    for term in terms:
        s = form(extra_env={"TERM": term})
        try:
            if not s.started():
                return
            s.write(ESC + b"[M")
            for key in (b"x", b"y", b"z", CR):
                time.sleep(0.1)
                s.write(key)
            expect_result(s, (ENTER + CHANGED, "xyz".ljust(WIDTH)),
                          term + ": F1, then xyz and Enter")
        finally:
            s.close()


CASES = {f.__name__: f for f in (cut_sequence, frozen_terminal, fatal_signals, bell_storm,
                                  eight_bit_controls, padding, sco_function_keys)}

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in CASES:
        print("usage: %s {%s} FORM_PROGRAM" % (sys.argv[0], ",".join(CASES)), file=sys.stderr)
        sys.exit(2)
    FORM_PROGRAM = os.path.realpath(sys.argv[2])
    CASES[sys.argv[1]]()
    if failures:
        sys.exit(1)
    print("%s: all checks passed" % sys.argv[1])
