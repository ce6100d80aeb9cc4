#!/usr/bin/env python3
"""The terminal backend on a pseudo-terminal of its own, in the situations a person meets on slow
links and odd terminals: sequences cut in transit, a terminal that stops reading, signals that
end the process (and hosts that ignore or catch them), a paste into a full field with the bell on,
and terminals of the system's database that send 8-bit controls, ask for padding, or send ESC [ M
for F1; and in what job control and hosts do around a form: every way from a stop to a continue,
a stop or continue on the way out, a terminal that is not the controlling terminal, a child
forked without exec.

    tests/e2e/pty_e2e.py CASE FORM_PROGRAM [LIBRARY]

FORM_PROGRAM is tests/e2e/form_program.cpp's program. It runs as the leader of a session of its
own, the pseudo-terminal being its controlling terminal (job_control runs it as a job of
job_shell.py, which leads the session instead); this script holds the master (what a terminal
emulator would hold) and keeps the slave open too, so that it can read the terminal's modes after
the program has ended and so that the program's end never hangs the terminal up. LIBRARY is
the interposer the case loads: tests/e2e/signal_at_restore.cpp's for stop_while_leaving,
tests/e2e/take_fault.cpp's for failed_take. Every wait is bounded and generous: nothing here
depends on the machine being idle.

CASE is one of the functions named in CASES below. Exit status 0 passed, 1 failed.
"""
import fcntl
import os
import re
import resource
import select
import signal
import socket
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
CAN = b"\x18"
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

    def __init__(self, argv, rows=25, cols=80, extra_env=None, pass_fds=(), controlling=True,
                 ignore=None, pty=None, speed=None):
        """`controlling`: the pseudo-terminal is made the program's controlling terminal (else
        the program has none). `ignore`: a signal the program starts with ignored, as under
        nohup. `pty`: a (master, slave) pair to use instead of a fresh one. `speed`: the line
        speed the terminal reports (a pseudo-terminal's own is 38400 bits/s)."""
        self.master, self.slave = pty or os.openpty()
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
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if ignore is not None:
                signal.signal(ignore, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.proc = subprocess.Popen(argv, stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                     start_new_session=True, preexec_fn=take_terminal, env=env,
                                     pass_fds=pass_fds)
        self.output = bytearray()
        self.drained = False

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        try:  # whatever else runs in the program's process group: a child it forked
            os.killpg(self.proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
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
            # What the program wrote last may still be on its way to the master.
            self.drain()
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

    def in_program_modes(self):
        """True while the terminal has the program's modes: no line editing, no echo."""
        return not self.modes()[3] & (termios.ICANON | termios.ECHO)

    def drain(self):
        """Everything written to the terminal so far has been read once this returns: a mark
        written to the slave now comes after it."""
        os.write(self.slave, DRAIN_MARK)
        if not self.wait_for(DRAIN_MARK, RESULT_TIMEOUT_S):
            fail("the program's output never drained")
            return
        at = self.output.find(DRAIN_MARK)
        del self.output[at:at + len(DRAIN_MARK)]
        self.taken_out(at, len(DRAIN_MARK))

    def taken_out(self, at, size):
        """Told that `size` bytes at offset `at` of the output, the drain's mark, were taken out
        (what came after them may have been read already)."""

    def typed(self, text):
        """Types `text` and waits until its last character shows: the program has taken it."""
        mark = len(self.output)
        self.write(text)
        if not self.wait_until(lambda out: text[-1:] in out[mark:], RESULT_TIMEOUT_S):
            fail("%r typed, never shown" % text)


def form(*options, **session):
    return Session([FORM_PROGRAM, "--width", str(WIDTH), *options], **session)


def show(result):
    return "Readkey %d value [%s]" % (result[0], ascii(result[1])[1:-1]) if result else "no result"


def expect_result(session, want, what):
    got = session.result()
    if got != want:
        fail("%s: want %s, got %s (exit status %s)" % (what, show(want), show(got),
                                                      session.proc.returncode))


# A lone Esc ends the read without waiting for a sequence that does not come: within the bound at
# best of LONE_ESC_TRIES runs, so that a busy machine cannot fail it, while a decoder that holds a
# lone Esc for hundreds of milliseconds fails every run.
LONE_ESC_BOUND_S = 0.3
LONE_ESC_TRIES = 3


def lone_esc(what, start, ready=Session.started):
    """Sends a lone Esc to the form of a Session that `start()` makes, once `ready(session)` says
    the form waits for it, up to LONE_ESC_TRIES times: the read must end with Esc's code, and
    within LONE_ESC_BOUND_S at best. The best time in seconds, or None once a check failed."""
    times = []
    for _ in range(LONE_ESC_TRIES):
        s = start()
        try:
            if not ready(s):
                return None
            t0 = time.monotonic()
            s.write(ESC)
            got = s.result()
            times.append(time.monotonic() - t0)
            if got != (ESC_CODE, BLANK):
                fail("%s: a lone Esc: want Readkey %d, got %s" % (what, ESC_CODE, show(got)))
                return None
        finally:
            s.close()
        if min(times) < LONE_ESC_BOUND_S:
            break
    if min(times) >= LONE_ESC_BOUND_S:
        fail("%s: a lone Esc ended the form %.0f ms after it at best, want under %.0f ms" % (
            what, min(times) * 1000, LONE_ESC_BOUND_S * 1000))
    return min(times)


# --- Fault 2: a sequence cut in transit ---

GAP_S = 0.03  # a slow link's gap inside a sequence: more than the lone-Esc rule's 25 ms


def cut_sequence():
    """The rest of a sequence arriving late still belongs to it, a control string never finished
    types nothing, and a lone Esc still ends the form at once."""
    # Each case sends its pieces GAP_S apart. If the program then ends by itself, its result must
    # be one of `ends` (None: it must not end). If it still runs 2 s later (a decoder may drop a
    # sequence whose rest came too late), Enter must end it with `after_enter`: nothing of the
    # sequence typed; or, on a machine so busy that the program ended by itself only after those
    # 2 s, before it read the Enter, with one of `ends` all the same.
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
                if s.result() not in (ends or ()):
                    expect_result(s, after_enter, what + ", then Enter")
            elif s.result() not in (ends or ()):
                fail("%s: the program ended by itself with %s" % (what, show(s.result())))
        finally:
            s.close()

    best = lone_esc("after a cut sequence", form)
    if best is not None:
        print("a lone Esc ended the form in %.0f ms" % (best * 1000))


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


# --- Fault 4: signals that end the process ---

def last_mode(output, mode):
    """'h' or 'l': the last setting of DEC private `mode` in `output`, or None."""
    found = re.findall(rb"\x1B\[\?" + mode + rb"([hl])", output)
    return found[-1].decode() if found else None


def last_sgr(output):
    """The parameters of the last colour setting (SGR) in `output`, b"" for a reset, or None."""
    found = re.findall(rb"\x1B\[([0-9;]*)m", output)
    return None if not found else b"" if found[-1] in (b"", b"0") else found[-1]


# Every signal whose default action ends the process. SIGKILL is left out: nothing can act on it.
# Signals that stop, continue or are ignored by default do not end it; the real-time signals do.
NOT_ENDING = {signal.SIGKILL, signal.SIGSTOP, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU,
              signal.SIGCHLD, signal.SIGCONT, signal.SIGURG, signal.SIGWINCH}
ENDING_SIGNALS = sorted(set(signal.valid_signals()) - NOT_ENDING)


def signal_name(sig):
    try:
        return signal.Signals(sig).name
    except ValueError:
        return "SIGRTMIN+%d" % (sig - signal.SIGRTMIN)


def hands_off():
    """The environment that tells a sanitizer build's runtime to leave the fault signals to the
    program: it would otherwise catch them itself (and end by abort()), in the program's place."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": (asan + ":" if asan else "") +
            "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"}


def fatal_signals():
    """Every signal whose default action ends the process (the faults, SIGPIPE, SIGALRM, SIGUSR1,
    the real-time signals and the rest) gives the terminal back (modes, autowrap, cursor, colours)
    and the process still dies by that signal."""
    for sig in ENDING_SIGNALS:
        name = signal_name(sig)
        # Waiting for a key before its read, the program has autowrap off, the cursor hidden and
        # the field's colours set: each of them has to be undone.
        s = form("--wait-first", extra_env=hands_off())
        try:
            if not s.started():
                return
            if not s.wait_until(lambda out: last_mode(out, rb"7") == "l" and
                                last_mode(out, rb"25") == "l" and last_sgr(out) not in (None, b""),
                                RESULT_TIMEOUT_S):
                fail("%s: the program never reached the state this test needs" % name)
                return
            os.kill(s.proc.pid, sig)
            status = s.wait_exit(RESULT_TIMEOUT_S)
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
    print("%d ending signals gave the terminal back" % len(ENDING_SIGNALS))


def signal_kept(what, s, sig, rest_of_line=b""):
    """Sends `sig` to the program reading its form in `s`, where the host has ignored or caught
    it: the form must go on with the terminal still the program's, and end as usual on Enter.
    `rest_of_line`: what the program's output must also hold once it has ended."""
    os.kill(s.proc.pid, sig)
    # Typing shows only once the signal has been delivered: it is taken before the read returns.
    s.typed(b"ok")
    if s.proc.poll() is not None:
        fail("%s: the program ended (status %d)" % (what, s.proc.returncode))
        return
    if not s.in_program_modes():
        fail("%s: the terminal was given back while the form runs" % what)
    if last_mode(s.output, rb"7") != "l":
        fail("%s: autowrap back on while the form runs" % what)
    s.write(CR)
    expect_result(s, (ENTER + CHANGED, "ok".ljust(WIDTH)), what + ", then ok and Enter")
    if s.modes() != s.modes_before:
        fail("%s: terminal modes not restored at the end" % what)
    if rest_of_line not in s.output:
        fail("%s: no %r in the program's output" % (what, rest_of_line))


def ignored_signals():
    """An ending signal that the program was started with ignored (as under nohup) stays
    ignored while the form runs: sent, it does nothing."""
    for sig in ENDING_SIGNALS:
        s = form(extra_env=hands_off(), ignore=sig)
        try:
            if s.started():
                signal_kept("%s ignored" % signal_name(sig), s, sig)
        finally:
            s.close()


def host_handlers():
    """A handler the host installed for an ending signal before taking the terminal is left
    alone: the signal runs it, and the form goes on."""
    for sig in ENDING_SIGNALS:
        s = form("--catch", str(sig), extra_env=hands_off())
        try:
            if s.started():
                signal_kept("%s caught by the host" % signal_name(sig), s, sig,
                            b"Signal %d caught: 1" % sig)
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


# --- Job control: every way from a stop to a continue ---

JOB_SHELL = os.path.join(os.path.dirname(os.path.realpath(__file__)), "job_shell.py")
ERASE = b"\x1B[2J"  # the start of a full paint
CTRL_Z = b"\x1A"


def process_state(pid):
    """The state letter of /proc/PID/stat (S sleeping, T stopped, Z ended), or None."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0].decode()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None


def until(predicate, timeout=RESULT_TIMEOUT_S):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


class Job:
    """form_program as a job of job_shell.py, the shell leading the session on the terminal."""

    def __init__(self, background=False, ignores=None, terminal=Session):
        """`ignores`: a signal, or a tuple of them, that the job starts with ignored. `terminal`
        makes the session from its argv and pass_fds: Session, or a kind of it that answers as
        some terminal does."""
        self.control, theirs = socket.socketpair()
        argv = [sys.executable, JOB_SHELL, str(theirs.fileno())]
        if background:
            argv.append("--background")
        if ignores:
            signals = ignores if isinstance(ignores, tuple) else (ignores,)
            argv += ["--job-ignores", ",".join(str(int(sig)) for sig in signals)]
        self.session = terminal(argv + [FORM_PROGRAM, "--width", str(WIDTH)],
                                pass_fds=(theirs.fileno(),))
        theirs.close()
        self.control.settimeout(RESULT_TIMEOUT_S)
        self.replies = self.control.makefile("rb")
        words = self.replies.readline().split()
        if len(words) != 2 or words[0] != b"pid":
            # The shell ended before it started the job: what it said went to the terminal.
            self.session.wait_exit(RESULT_TIMEOUT_S)
            said = bytes(self.session.output)[-600:]
            self.replies.close()
            self.control.close()
            self.session.close()
            raise RuntimeError("the job shell did not start the job: %r" % said)
        self.pid = int(words[1])

    def shell(self, command):
        """Has the shell do `command` and waits until it has."""
        self.control.sendall(command.encode() + b"\n")
        reply = self.replies.readline().strip()
        if reply != b"ok":
            fail("the shell answered %r to %r" % (reply, command))

    def state(self, want):
        """Waits until the program's state is `want`; False (and a failure) if it never is."""
        if until(lambda: process_state(self.pid) == want):
            return True
        fail("the program's state stayed %s, want %s" % (process_state(self.pid), want))
        return False

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.replies.close()
        self.control.close()
        self.session.close()


def job_control():
    """Whatever way the program comes from a stop to a continue (Ctrl-Z in the foreground, a stop
    while it is a background job, continued in the foreground or in the background first), once
    it has the terminal again it repaints the whole screen by itself, before it takes any key: a
    key typed ahead shows only after the repaint, in the field it was typed into. Continued in
    the background, it stops on the terminal at once, as programs that need their terminal do
    (by SIGTTOU, or by SIGTTIN where SIGTTOU is ignored), so that the shell's `fg` continues it;
    where it cannot stop (both ignored), it finds the foreground by itself, `fg` sending no
    signal to a job that runs."""
    tstp, stop, ttou = (str(int(s)) for s in (signal.SIGTSTP, signal.SIGSTOP, signal.SIGTTOU))
    # Each case: how the job starts, then the steps after "ab" is typed into the field (or,
    # started in the background, after the start), as (what, argument): ("key", bytes) typed at
    # the terminal, ("shell", a command of job_shell.py), ("state", the state the program must
    # reach: T stopped, S sleeping). Then the shell's `fg` brings it to the foreground, and the
    # whole screen must be repainted before any key is typed; typed ahead: the key already there.
    cases = [
        # what, start                             steps                                   ahead
        ("Ctrl-Z, fg", {},
         [("key", CTRL_Z), ("state", "T")], b""),
        ("Ctrl-Z, bg: stopped on the terminal, fg", {},
         [("key", CTRL_Z), ("state", "T"), ("shell", "bg"), ("state", "T")], b""),
        ("Ctrl-Z, bg, a key typed to the shell, fg", {},
         [("key", CTRL_Z), ("state", "T"), ("shell", "bg"), ("key", b"x"), ("state", "T"),
          ("shell", "flush")], b""),
        ("Ctrl-Z, bg, a key typed ahead, fg", {},
         [("key", CTRL_Z), ("state", "T"), ("shell", "bg"), ("key", b"x"), ("state", "T")], b"x"),
        ("Ctrl-Z, bg, a key, bg again, fg", {},
         [("key", CTRL_Z), ("state", "T"), ("shell", "bg"), ("key", b"x"), ("state", "T"),
          ("shell", "bg"), ("state", "T"), ("shell", "flush")], b""),
        ("SIGTSTP sent, fg", {},
         [("shell", "kill " + tstp), ("state", "T")], b""),
        ("SIGSTOP (no handler runs), fg", {},
         [("shell", "kill " + stop), ("state", "T")], b""),
        ("SIGSTOP, bg: stopped on the terminal, fg", {},
         [("shell", "kill " + stop), ("state", "T"), ("shell", "bg"), ("state", "T")], b""),
        ("SIGTTOU ignored: Ctrl-Z, bg: stopped by SIGTTIN, fg", {"ignores": signal.SIGTTOU},
         [("key", CTRL_Z), ("state", "T"), ("shell", "bg"), ("state", "T")], b""),
        ("SIGTTOU and SIGTTIN ignored: Ctrl-Z, bg, it runs on, fg with no signal",
         {"ignores": (signal.SIGTTOU, signal.SIGTTIN)},
         [("key", CTRL_Z), ("state", "T"), ("shell", "bg"), ("state", "S")], b""),
        ("started in the background, fg", {"background": True},
         [("state", "T")], b""),
        ("started in the background, bg, fg", {"background": True},
         [("state", "T"), ("shell", "bg"), ("state", "T")], b""),
    ]
    for what, start, steps, ahead in cases:
        job = Job(**start)
        s = job.session
        try:
            typed = b""
            if not start.get("background"):
                if not s.started():
                    return
                s.typed(b"ab")
                typed = b"ab"
            ok = True
            for kind, arg in steps:
                if kind == "key":
                    s.write(arg)
                elif kind == "shell":
                    job.shell(arg)
                elif not job.state(arg):
                    fail("%s: never reached state %s" % (what, arg))
                    ok = False
                    break
            if not ok:
                continue
            s.drain()  # all the program wrote before fg
            mark = len(s.output)
            job.shell("fg")
            if not s.wait_until(lambda out: TITLE in out[out.find(ERASE, mark):] and
                                ERASE in out[mark:], RESULT_TIMEOUT_S):
                fail("%s: no whole repaint after fg: %r" % (what, bytes(s.output[mark:])[-200:]))
                continue
            paint = s.output.find(ERASE, mark)
            if ahead and ahead in s.output[mark:paint]:
                fail("%s: the key typed ahead was shown before the repaint" % what)
            s.typed(b"c")
            s.write(CR)
            typed += ahead + b"c"
            expect_result(s, (ENTER + CHANGED, typed.decode().ljust(WIDTH)), what + ", then c")
            if s.modes() != s.modes_before:
                fail("%s: terminal modes not restored at the end" % what)
        finally:
            job.close()


def bytes_read(pid):
    """How many bytes the process has read so far (rchar of /proc/PID/io)."""
    with open("/proc/%d/io" % pid) as f:
        return int(next(line for line in f if line.startswith("rchar:")).split()[1])


def waiting_running(pid):
    """True once the process sleeps and has read nothing more for a while: it has read its
    terminal's description and waits, running."""
    before = bytes_read(pid)
    time.sleep(0.1)
    return process_state(pid) == "S" and bytes_read(pid) == before


def comparable(modes):
    """Terminal modes as tcgetattr gives them, with every control character as bytes (it gives VMIN
    and VTIME as numbers when ICANON is off)."""
    return modes[:6] + [[bytes([c]) if isinstance(c, int) else c for c in modes[6]]]


def background_start():
    """Started in the background (`&`), the program touches the terminal only once it is in the
    foreground, whatever SIGTTOU's disposition: not a byte written (no form painted, no query
    whose answer the shell would read), no mode read or changed. It waits stopped, as a program
    that needs its terminal is: by SIGTTOU, or where that is ignored by SIGTTIN, so that `kill %1`
    (SIGTERM, then SIGCONT) ends it and `fg` continues it; where neither can stop it (both
    ignored), it waits running and finds the foreground by itself, `fg` sending no signal to a job
    that runs. Once in the foreground it runs as usual."""
    ttou, ttin = signal.SIGTTOU, signal.SIGTTIN
    cases = [
        # what                                ignores        waits      then
        ("SIGTTOU ignored, fg",               (ttou,),       "T",       ["fg"]),
        ("SIGTTOU ignored, bg, fg",           (ttou,),       "T",       ["bg", "fg"]),
        ("SIGTTOU ignored, kill",             (ttou,),       "T",       ["kill"]),
        ("SIGTTOU and SIGTTIN ignored, fg",   (ttou, ttin),  "running", ["fg"]),
        ("SIGTTOU and SIGTTIN ignored, kill", (ttou, ttin),  "running", ["kill"]),
        ("SIGTTOU at its default, kill",      (),            "T",       ["kill"]),
    ]
    for what, ignores, waits, steps in cases:
        job = Job(background=True, ignores=ignores)
        s = job.session
        # The job shell's line editor's modes, which it sets before it starts the job.
        editor = comparable(s.modes_before)
        editor[3] &= ~(termios.ICANON | termios.ECHO)
        try:
            ok = True
            for step in steps:
                if waits == "T":
                    ok = job.state("T")
                elif not until(lambda: waiting_running(job.pid)):
                    fail("%s: the program never waited (state %s)" % (what,
                                                                     process_state(job.pid)))
                    ok = False
                s.pump(0.05)
                if s.output or comparable(s.modes()) != editor:
                    fail("%s: the terminal touched from the background: %r, modes %s" % (
                        what, bytes(s.output)[:60],
                        "the same" if comparable(s.modes()) == editor else "changed"))
                    ok = False
                if not ok:
                    break
                if step == "kill":
                    # As a shell's kill does: SIGTERM, then SIGCONT to a job that is stopped.
                    job.shell("kill %d" % signal.SIGTERM)
                    if waits == "T":
                        job.shell("kill %d" % signal.SIGCONT)
                    status = s.wait_exit(RESULT_TIMEOUT_S)
                    if status != 128 + signal.SIGTERM:
                        fail("%s: the shell ended with %s, want %d (the job's SIGTERM)" % (
                            what, status, 128 + signal.SIGTERM))
                    if s.output or comparable(s.modes()) != editor:
                        fail("%s: the terminal touched as the program ended: %r" % (
                            what, bytes(s.output)[:60]))
                else:
                    job.shell(step)
            if not ok or steps[-1] != "fg":
                continue
            if not s.started():
                continue
            s.typed(b"ab")
            s.write(CR)
            expect_result(s, (ENTER + CHANGED, "ab".ljust(WIDTH)), what + ", then ab and Enter")
            if s.modes() != s.modes_before:
                fail("%s: terminal modes not restored at the end" % what)
        finally:
            job.close()


# --- The way out, with a stop or a continue arriving while the terminal is given back ---

def stop_while_leaving():
    """A continue, or a stop that the kernel discards (the program's process group is orphaned
    here), arriving the moment the program has set the terminal's modes back on its way out, must
    not take the terminal again. The interposer (signal_at_restore.cpp) raises the signal at that
    very moment, inside the call that restores the modes."""
    if not EXTRA:
        fail("stop_while_leaving needs the interposer library as its third argument")
        return
    # Under a sanitizer build the interposer is loaded ahead of the sanitizer's runtime.
    asan = os.environ.get("ASAN_OPTIONS", "")
    for sig in (signal.SIGCONT, signal.SIGTSTP):
        name = signal.Signals(sig).name
        env = {"LD_PRELOAD": EXTRA[0], "VELLUMIX_RAISE_AT_RESTORE": str(int(sig)),
               "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
        s = form(extra_env=env)
        try:
            if not s.started():
                return
            s.typed(b"ok")
            s.write(CR)
            expect_result(s, (ENTER + CHANGED, "ok".ljust(WIDTH)), name + " on the way out")
            if s.modes() != s.modes_before:
                fail("%s on the way out: the terminal was left in the program's modes" % name)
            if last_mode(s.output, rb"7") != "h":
                fail("%s on the way out: autowrap left off" % name)
            if last_mode(s.output, rb"1") != "l":
                fail("%s on the way out: keypad transmit left on" % name)
        finally:
            s.close()


# --- The console error's prompt ---

ERROR_PROMPT = b"Hit any key"


def error_prompt():
    """The prompt of a console error's report takes the first key pressed once it shows, however
    soon: keys typed ahead are thrown away before the prompt is written, never after it. The
    interposer (pause_after_write.cpp) holds the program right after it has written the prompt, as
    a busy machine may, so that the key typed the moment the prompt shows is there before the
    program goes on."""
    if not EXTRA:
        fail("error_prompt needs the interposer library as its third argument")
        return
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = {"LD_PRELOAD": EXTRA[0], "VELLUMIX_PAUSE_AFTER": ERROR_PROMPT.decode(),
           "VELLUMIX_PAUSE_MS": "300",
           "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
    s = form("--fault", extra_env=env)
    try:
        if not s.started():
            return
        s.write(CR)  # the read ends; the fault comes next
        if not s.wait_for(ERROR_PROMPT, RESULT_TIMEOUT_S):
            fail("no prompt after the console error")
            return
        s.write(b"q")
        status = s.wait_exit(RESULT_TIMEOUT_S)
        if status != 1:
            fail("a key pressed as the prompt showed: want exit status 1, got %s (the key thrown "
                 "away as typed ahead, the program waiting still)" % status)
        if s.modes() != s.modes_before:
            fail("the terminal's modes were not restored")
    finally:
        s.close()


# --- A terminal that is not the program's controlling terminal ---

def not_controlling():
    """On a terminal that is not its controlling terminal (started with setsid), the program gets
    none of the keyboard's signals and cannot tell whether it is in the foreground: it refuses the
    terminal at the start, saying why, with nothing drawn and no mode changed."""
    for what, owned in (("the terminal of no session", False),
                        ("another session's controlling terminal", True)):
        pair = os.openpty()
        holder = None
        if owned:
            # What a shell is to the terminal of a tmux pane.
            holder = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(60)"],
                                      stdin=pair[1], start_new_session=True,
                                      preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        s = form(controlling=False, pty=pair)
        try:
            status = s.wait_exit(RESULT_TIMEOUT_S)
            if status != 1:
                fail("%s: want exit status 1, got %s" % (what, status))
            if b"controlling terminal" not in s.output:
                fail("%s: no message that names the controlling terminal: %r" % (
                    what, bytes(s.output[:300])))
            if ESC in s.output:
                fail("%s: escape sequences written" % what)
            if s.modes() != s.modes_before:
                fail("%s: the terminal's modes changed" % what)
            print("%s: %s" % (what, bytes(s.output).decode(errors="replace").strip()))
        finally:
            s.close()
            if holder:
                holder.kill()
                holder.wait()


# --- A child the host forks without exec ---

def children_of(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except FileNotFoundError:
        return []


def forked_child():
    """A helper process forked by the host while its form runs, which does not exec, never
    touches the terminal as it ends (by a signal, a crash, std::terminate, a return through the
    library's way out, or std::exit) or stops and continues: the parent's form runs on in its modes, and
    not one of the terminal's bytes is written meanwhile."""
    cases = [
        # what                                   signals sent              command byte
        ("ended by SIGTERM",                     [signal.SIGTERM],         None),
        ("ended by SIGINT",                      [signal.SIGINT],          None),
        ("ended by SIGHUP",                      [signal.SIGHUP],          None),
        ("ended by SIGUSR1",                     [signal.SIGUSR1],         None),
        ("ended by a real-time signal",          [signal.SIGRTMIN + 1],    None),
        ("ended by SIGSEGV sent to it",          [signal.SIGSEGV],         None),
        ("crashed",                              [],                       b"s"),
        ("ended by std::terminate",              [],                       b"t"),
        ("returned through the library",         [],                       b"r"),
        ("ended by std::exit",                   [],                       b"x"),
        ("stopped and continued, then ended",    [signal.SIGTSTP, signal.SIGCONT], b"q"),
    ]
    for what, signals, command in cases:
        theirs, ours = os.pipe()
        s = form("--fork-child", str(theirs), pass_fds=(theirs,), extra_env=hands_off())
        os.close(theirs)
        try:
            if not s.started():
                return
            # The read has begun (the cursor shown in the field): the parent is waiting for a key.
            if not s.wait_until(lambda out: last_mode(out, rb"25") == "h", RESULT_TIMEOUT_S):
                fail("%s: the read never began" % what)
                return
            if not until(lambda: children_of(s.proc.pid)):
                fail("%s: no child was forked" % what)
                return
            child = children_of(s.proc.pid)[0]
            s.drain()
            mark = len(s.output)
            for sig in signals:
                os.kill(child, sig)
            if command:
                os.write(ours, command)
            # A zombie: the parent, busy with its form, does not reap it.
            if not until(lambda: process_state(child) in ("Z", None)):
                fail("%s: the child did not end" % what)
                continue
            s.drain()
            # What the child's own runtime prints (std::terminate's message) is the host's; the
            # terminal's bytes (CAN before a handler's, the escape sequences) are not.
            if CAN in s.output[mark:] or ESC in s.output[mark:]:
                fail("%s: terminal bytes written as the child went: %r" % (
                    what, bytes(s.output[mark:])[:80]))
            if not s.in_program_modes():
                fail("%s: the parent's terminal was given back" % what)
            s.typed(b"ok")
            s.write(CR)
            expect_result(s, (ENTER + CHANGED, "ok".ljust(WIDTH)), what + ", then ok and Enter")
            if s.modes() != s.modes_before:
                fail("%s: terminal modes not restored at the end" % what)
        finally:
            os.close(ours)
            s.close()


# --- A host that calls std::exit inside its form code ---

EXIT_LINE = b"Leaving by std::exit."  # what form_program writes just before it calls std::exit
PASTE_OFF = ESC + b"[?2004l"  # the first of the bytes that give the terminal back
KEYPAD_LOCAL = ESC + b"[?1l"  # xterm-256color's rmkx begins so


def exit_in_body():
    """std::exit called from inside RunOnTerminal's body gives the terminal back as a return from
    it does: the screen's last change (a line written after the read) shown first, then the
    settings (bracketed paste off, keypad local, autowrap on, cursor shown) and the modes given
    back, once; the exit status is the host's."""
    s = form("--exit", "3")
    try:
        if not s.started():
            return
        s.typed(b"ok")
        s.write(CR)
        status = s.wait_exit(RESULT_TIMEOUT_S)
        if status != 3:
            fail("want exit status 3, got %s" % status)
            return
        out = bytes(s.output)
        if EXIT_LINE not in out:
            fail("the line written before std::exit was never shown")
        elif PASTE_OFF in out and out.find(PASTE_OFF) < out.find(EXIT_LINE):
            fail("the line written before std::exit was shown after the terminal was given back")
        for what, sequence in (("bracketed paste off", PASTE_OFF),
                               ("keypad local", KEYPAD_LOCAL)):
            if out.count(sequence) != 1:
                fail("%s sent %d times, want once" % (what, out.count(sequence)))
        if last_mode(out, rb"7") != "h":
            fail("autowrap left off")
        if last_mode(out, rb"25") != "h":
            fail("the cursor left hidden")
        if s.modes() != s.modes_before:
            lflag = s.modes()[3]
            fail("terminal modes not restored (icanon %s, echo %s)" % (
                bool(lflag & termios.ICANON), bool(lflag & termios.ECHO)))
    finally:
        s.close()


# --- A take cut short at each of its steps ---

STATE = re.compile(rb"State (before|after): ([^\r\n]*)")
FAULT_NOTE = b"Fault made in "  # and the call's name: what the interposer writes as it makes one


def settings_given_back(output):
    """What the program sent that changes the terminal's settings, all undone: autowrap back on,
    the cursor shown, keypad transmit and bracketed paste off; a setting never sent is as found.
    None when so, else what is left."""
    left = [what for what, mode, undone in (("autowrap off", rb"7", "h"),
                                            ("the cursor hidden", rb"25", "h"),
                                            ("keypad transmit on", rb"1", "l"),
                                            ("bracketed paste on", rb"2004", "l"))
            if last_mode(output, mode) not in (None, undone)]
    return ", ".join(left) or None


def failed_take():
    """Whichever system call of the terminal's taking fails, or has a signal arrive inside it,
    what the taking has set up so far is undone, by the same give-back as the end of a form: the
    terminal's modes and settings as found, and the process's own state too (its descriptors, its
    signal dispositions and mask, its alternate stack). A taking that cannot go on is refused with
    its reason, a call whose failure it can do without leaves a form that works, and a signal that
    ends the process ends it by that signal. The interposer (take_fault.cpp) makes the fault."""
    if not EXTRA:
        fail("failed_take needs the interposer library as its third argument")
        return
    # Under a sanitizer build the interposer is loaded ahead of the sanitizer's runtime, and the
    # runtime leaves the signals and the alternate stack to the program.
    asan = hands_off()["ASAN_OPTIONS"] + ":verify_asan_link_order=0:use_sigaltstack=0"
    term, cont = int(signal.SIGTERM), int(signal.SIGCONT)
    # ends: "refused" (exit status 1, the message below), "runs" (the form works: Enter ends it),
    # "dies" (by the signal raised). written: whether the terminal may have been sent anything.
    cases = [
        # what                                  call           signal fails  ends       written
        ("the modes cannot be read",            "tcgetattr",   None,  True,  "refused", False,
         b"cannot read the terminal's modes"),
        ("no wake pipe",                        "pipe2",       None,  True,  "refused", False,
         b"cannot make a pipe"),
        ("the modes cannot be set",             "tcsetattr",   None,  True,  "refused", False,
         b"cannot set the terminal's modes"),
        # As after a stop in the background until `fg`, on a terminal that hangs up meanwhile: the
        # continue's handler takes the terminal, and the taking's own setting then fails.
        ("a continue, then the modes not set",  "tcsetattr",   cont,  True,  "refused", True,
         b"cannot set the terminal's modes"),
        ("the terminal not opened again",       "open",        None,  True,  "runs",    True, None),
        ("no alternate stack",                  "sigaltstack", None,  True,  "runs",    True, None),
        ("no handler for SIGWINCH",             "sigaction",   None,  True,  "runs",    True, None),
        ("SIGTERM among the handlers",          "sigaction",   term,  False, "dies",    False, None),
        ("SIGTERM as the modes are set",        "tcsetattr",   term,  False, "dies",    False, None),
        ("nothing fails",                       "",            None,  False, "runs",    True, None),
    ]
    for what, call, sig, fails, ends, written, message in cases:
        env = {"LD_PRELOAD": EXTRA[0], "VELLUMIX_FAULT_CALL": call,
               "VELLUMIX_FAULT_FAILS": "1" if fails else "0", "ASAN_OPTIONS": asan}
        if sig is not None:
            env["VELLUMIX_FAULT_SIGNAL"] = str(sig)
        s = form("--state", extra_env=env)
        try:
            if ends == "runs":
                if not s.started():
                    return
                s.write(CR)
                expect_result(s, (ENTER, BLANK), what + ", then Enter")
            status = s.wait_exit(RESULT_TIMEOUT_S)
            want_status = {"refused": 1, "runs": 0, "dies": -term}[ends]
            if status != want_status:
                fail("%s: want exit status %d, got %s; output %r" % (
                    what, want_status, status, bytes(s.output[-300:])))
                continue
            if call and FAULT_NOTE + call.encode() not in s.output:
                fail("%s: the interposer made no fault in %s" % (what, call))
            if message is not None and message not in s.output:
                fail("%s: no %r in the program's output: %r" % (
                    what, message, bytes(s.output[-300:])))
            if s.modes() != s.modes_before:
                fail("%s: the terminal's modes were not given back" % what)
            if not written and ESC in s.output:
                fail("%s: escape sequences written: %r" % (what, bytes(s.output[:80])))
            left = settings_given_back(s.output)
            if left:
                fail("%s: the terminal was left with %s" % (what, left))
            if ends != "dies":
                states = dict(STATE.findall(s.output))
                if len(states) != 2:
                    fail("%s: the program did not print its state" % what)
                elif states[b"before"] != states[b"after"]:
                    fail("%s: the process was left changed:\n  before %s\n  after  %s" % (
                        what, states[b"before"].decode(), states[b"after"].decode()))
        finally:
            s.close()


# --- Mouse reports ---

def mouse_reports():
    """A mouse report in the X10 encoding (ESC [ M and three bytes), which a terminal sends after
    another program left mouse reporting on, types nothing under a terminal whose entry does not
    make ESC [ M a key (xterm's); the keys after it are keys. (Under the SCO entries ESC [ M is
    F1: sco_function_keys.)"""
    reports = [
        # what                                        bytes
        ("a click at column 1, row 1 and its release", ESC + b"[M !!" + ESC + b"[M#!!"),
        ("a click at column 201, row 1",               ESC + b"[M \xe9!" + ESC + b"[M#\xe9!"),
        ("a click with the 8-bit CSI of UTF-8",        b"\xc2\x9bM !!\xc2\x9bM#!!"),
    ]
    for what, report in reports:
        s = form()
        try:
            if not s.started():
                return
            s.write(report)
            s.write(b"ok" + CR)
            expect_result(s, (ENTER + CHANGED, "ok".ljust(WIDTH)), what + ", then ok and Enter")
        finally:
            s.close()


# --- Ctrl-C, Ctrl-\ and Ctrl-Z, which the program raises itself ---

CTRL_C = b"\x03"
CTRL_BACKSLASH = b"\x1C"
CTRL_X = b"\x18"


def read_so_far(pid):
    """How many bytes the process has read so far (rchar of /proc/PID/io), the wake-ups its
    handlers send it included."""
    with open("/proc/%d/io" % pid) as f:
        return int(next(line for line in f if line.startswith("rchar:")).split()[1])


def settled(pid):
    """Waits until the process sleeps and has read nothing for a while: it is waiting."""
    def still():
        before = read_so_far(pid)
        time.sleep(0.05)
        return before == read_so_far(pid) and process_state(pid) == "S"
    return until(still)


def signal_bytes():
    """The tty raises no signal for the keyboard's signal characters: the program reads them and
    raises the signals itself, as the tty would have, for the characters the tty has (stty intr
    ^X makes Ctrl-X the interrupt and Ctrl-C a key like another), and, where the host ignores
    SIGINT, Ctrl-C does nothing and the form goes on."""
    cases = [
        # what                        tty's intr  ignored         typed                  want
        ("Ctrl-C",                    None,       None,           [CTRL_C],              -signal.SIGINT),
        ("Ctrl-\\",                    None,       None,           [CTRL_BACKSLASH],      -signal.SIGQUIT),
        ("Ctrl-X with stty intr ^X",  CTRL_X,     None,           [CTRL_X],              -signal.SIGINT),
        ("Ctrl-C with stty intr ^X",  CTRL_X,     None,           [b"o", CTRL_C, b"k" + CR],
         (ENTER + CHANGED, "ok".ljust(WIDTH))),
        ("Ctrl-C with SIGINT ignored", None,      signal.SIGINT,  [b"o", CTRL_C, b"k" + CR],
         (ENTER + CHANGED, "ok".ljust(WIDTH))),
    ]
    for what, intr, ignore, typed, want in cases:
        pair = os.openpty()
        if intr is not None:
            modes = termios.tcgetattr(pair[1])
            modes[6][termios.VINTR] = intr
            termios.tcsetattr(pair[1], termios.TCSANOW, modes)
        s = form(pty=pair, ignore=ignore)
        try:
            if not s.started():
                return
            for key in typed:
                # Each key in a read of its own, once the program waits again: a signal's flush
                # takes only the keys of its own read.
                if not settled(s.proc.pid):
                    fail("%s: the program never waited for a key" % what)
                s.write(key)
            if isinstance(want, tuple):
                expect_result(s, want, what)
            else:
                status = s.wait_exit(RESULT_TIMEOUT_S)
                if status != want:
                    fail("%s: want status %s, got %s" % (what, want, status))
            if s.proc.poll() is not None and s.modes() != s.modes_before:
                fail("%s: the terminal's modes were not restored" % what)
        finally:
            s.close()


def system_call(pid):
    """What the process is blocked in (/proc/PID/syscall: the call's number and arguments), or
    None where the system does not say (a ptrace scope that hides it)."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()
    except OSError:
        return None


def stall_output(s, pid, how):
    """Makes the terminal of `s` take no more output, `how`: "suspended" (tcflow TCOOFF, as XOFF
    does) or "full" (nobody reads it any more, and repaints fill it up). Then has the program
    repaint once more, and waits until it is blocked in that write: asleep in another call than
    the wait for a key it was in before (where the system does not say which call, asleep for a
    while after the resize). False (and a failure) if it never is."""
    if not settled(pid):
        fail("%s: the program never waited for a key" % how)
        return False
    waiting_for_key = system_call(pid)
    sizes = [(25, 80), (30, 100)]
    if how == "suspended":
        termios.tcflow(s.slave, termios.TCOOFF)
    else:
        deadline = time.monotonic() + 20.0
        i = 0
        while select.select([], [s.slave], [], 0)[1] and time.monotonic() < deadline:
            i += 1
            set_size(s.master, *sizes[i % 2])
            time.sleep(0.002)
    if select.select([], [s.slave], [], 0)[1]:
        fail("%s: the terminal still takes output" % how)
        return False
    set_size(s.master, 27, 90)

    def in_write():
        call = system_call(pid)
        return process_state(pid) == "S" and (call is None or call != waiting_for_key)

    def stays_in_write():
        if not in_write():
            return False
        time.sleep(0.2)
        return in_write()
    if not until(stays_in_write):
        fail("%s: the program never blocked in a write" % how)
        return False
    return True


def signal_while_stalled():
    """While the terminal takes no output (suspended by XOFF or tcflow, or a terminal that stops
    reading), the program blocked in a write still reads its input: Ctrl-C and Ctrl-\\ end it
    within a bound, by their signals, with the terminal's modes as it found them; Ctrl-Z stops it,
    and once output flows again `fg` brings it back with the form as it was."""
    for how in ("suspended", "full"):
        for what, key, sig in (("Ctrl-C", CTRL_C, signal.SIGINT),
                               ("Ctrl-\\", CTRL_BACKSLASH, signal.SIGQUIT)):
            name = "%s while the terminal is %s" % (what, how)
            s = form()
            try:
                if not s.started() or not stall_output(s, s.proc.pid, how):
                    return
                t0 = time.monotonic()
                # Straight to the terminal: Session.write reads the program's output meanwhile,
                # which would let a full terminal take more.
                os.write(s.master, key)
                try:
                    status = s.proc.wait(timeout=RESULT_TIMEOUT_S)
                except subprocess.TimeoutExpired:
                    fail("%s: the program still runs %.0f s after it" % (name, RESULT_TIMEOUT_S))
                    continue
                took = time.monotonic() - t0
                if status != -sig:
                    fail("%s: want death by %s, got status %d" % (name, sig.name, status))
                if s.modes() != s.modes_before:
                    fail("%s: the terminal's modes were not restored" % name)
                print("%s ended the program in %.0f ms" % (name, took * 1000))
            finally:
                termios.tcflow(s.slave, termios.TCOON)
                s.close()

    job = Job()
    s = job.session
    try:
        if not s.started():
            return
        s.typed(b"ab")
        if not stall_output(s, job.pid, "suspended"):
            return
        os.write(s.master, CTRL_Z)
        if not job.state("T"):
            fail("Ctrl-Z while the terminal is suspended: the program did not stop")
            return
        termios.tcflow(s.slave, termios.TCOON)
        mark = len(s.output)
        job.shell("fg")
        if not s.wait_until(lambda out: TITLE in out[out.find(ERASE, mark):] and
                            ERASE in out[mark:], RESULT_TIMEOUT_S):
            fail("Ctrl-Z while suspended, fg: no whole repaint")
            return
        s.typed(b"c")
        s.write(CR)
        expect_result(s, (ENTER + CHANGED, "abc".ljust(WIDTH)), "Ctrl-Z while suspended, fg, c")
        if s.modes() != s.modes_before:
            fail("Ctrl-Z while suspended: terminal modes not restored at the end")
    finally:
        termios.tcflow(s.slave, termios.TCOON)
        job.close()


CASES = {f.__name__: f for f in (cut_sequence, frozen_terminal, fatal_signals, ignored_signals,
                                  host_handlers, bell_storm, job_control, background_start,
                                  stop_while_leaving, failed_take, not_controlling, forked_child,
                                  error_prompt, exit_in_body, eight_bit_controls, padding,
                                  sco_function_keys, mouse_reports, signal_bytes,
                                  signal_while_stalled)}

if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in CASES:
        print("usage: %s {%s} FORM_PROGRAM [LIBRARY]" % (sys.argv[0], ",".join(CASES)),
              file=sys.stderr)
        sys.exit(2)
    FORM_PROGRAM = os.path.realpath(sys.argv[2])
    EXTRA = sys.argv[3:]
    CASES[sys.argv[1]]()
    if failures:
        sys.exit(1)
    print("%s: all checks passed" % sys.argv[1])
