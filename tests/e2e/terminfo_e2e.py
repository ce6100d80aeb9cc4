#!/usr/bin/env python3
"""The demo on a pseudo-terminal of its own, under TERM names whose entries the test writes.

    tests/e2e/terminfo_e2e.py PROGRAM

Checked, from every byte the program writes to the terminal:
  - keypad transmit: the entry's smkx goes out before the form, and its rmkx after the last
    screen, both when the form ends and when SIGTERM ends the program;
  - keys: PgDn as only the entry names it ends the form as PgDn does (Readkey 7);
  - refusal: TERM=dumb, and an entry without cup, end the program with a non-zero status and a
    message on stderr that names the terminal, with not one byte written and the terminal's
    modes as they were.
Exit status 0 passed, 1 failed.
"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import fcntl
import select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compiled_entry as ce  # noqa: E402

ESC = b"\x1b"
SMKX = ESC + b"[?1h" + ESC + b"="
RMKX = ESC + b"[?1l" + ESC + b">"
# A PgDn sequence that no built-in table knows: only the entry can make it PgDn.
ENTRY_PGDN = ESC + b"[47~"
CUP = ESC + b"[%i%p1%d;%p2%dH"
FORM_TEXT = b"Numeric Right Justified"
PGDN_RESULT = b"(Readkey was 7)"
DEADLINE_S = 20.0
# Written to the slave once the program has ended (Run.finish).
DRAIN_MARK = b"<end of the program's output>"

failures = []


def fail(what):
    print("FAIL terminfo: " + what, file=sys.stderr)
    failures.append(what)


class Run:
    """The program on a fresh pseudo-terminal of 25 x 80, its stderr kept apart."""

    def __init__(self, program, env):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes_before = termios.tcgetattr(self.slave)
        # In a session of its own, whose controlling terminal the pseudo-terminal becomes.
        self.proc = subprocess.Popen([program], stdin=self.slave, stdout=self.slave,
                                     stderr=subprocess.PIPE, env=env, start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        self.seen = b""

    def read_until(self, what, timeout=DEADLINE_S):
        deadline = time.monotonic() + timeout
        while what not in self.seen and time.monotonic() < deadline:
            self.pump(0.05)
        return what in self.seen

    def pump(self, wait):
        ready, _, _ = select.select([self.master], [], [], wait)
        if ready:
            try:
                self.seen += os.read(self.master, 65536)
            except OSError:
                pass

    def finish(self, timeout=DEADLINE_S):
        """Waits for the end; returns (status, stderr), every byte written read into seen."""
        try:
            _, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
            fail("the program did not end")
        # What is still on its way through the pseudo-terminal: all of it comes before a mark
        # written to the slave now.
        os.write(self.slave, DRAIN_MARK)
        if not self.read_until(DRAIN_MARK):
            fail("the program's output never drained")
        self.seen = self.seen.replace(DRAIN_MARK, b"")
        return self.proc.returncode, err.decode(errors="replace")

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def check_keypad_and_keys(program, env):
    run = Run(program, env)
    try:
        if not run.read_until(FORM_TEXT):
            fail("keys: the form never appeared")
            run.proc.kill()
            run.finish()
            return
        if SMKX not in run.seen[: run.seen.index(FORM_TEXT)]:
            fail("keys: no smkx before the form")
        os.write(run.master, ENTRY_PGDN)
        status, err = run.finish()
        if status != 0:
            fail("keys: exit status %s, want 0 (%s)" % (status, err.strip()))
        if PGDN_RESULT not in run.seen:
            fail("keys: the entry's PgDn did not end the form as PgDn")
        elif run.seen.rfind(RMKX) < run.seen.rfind(PGDN_RESULT):
            fail("keys: no rmkx after the last screen")
    finally:
        run.close()


def check_keypad_on_signal(program, env):
    run = Run(program, env)
    try:
        if not run.read_until(FORM_TEXT):
            fail("signal: the form never appeared")
            run.proc.kill()
            run.finish()
            return
        form_at = run.seen.index(FORM_TEXT)
        run.proc.send_signal(signal.SIGTERM)
        status, _ = run.finish()
        if status != -signal.SIGTERM:
            fail("signal: exit status %s, want death by SIGTERM" % status)
        if run.seen.rfind(RMKX) < form_at:
            fail("signal: no rmkx after SIGTERM")
    finally:
        run.close()


def check_refused(program, env, term):
    run = Run(program, dict(env, TERM=term))
    try:
        status, err = run.finish()
        if status == 0:
            fail("%s: exit status 0, want a refusal" % term)
        if "TERM=" + term not in err or "cursor" not in err:
            fail("%s: message %r does not say why" % (term, err))
        if run.seen:
            fail("%s: %d bytes written: %r" % (term, len(run.seen), run.seen[:40]))
        if termios.tcgetattr(run.slave) != run.modes_before:
            fail("%s: the terminal's modes changed" % term)
    finally:
        run.close()


def main() -> int:
    program = os.path.realpath(sys.argv[1])
    with tempfile.TemporaryDirectory() as database:
        ce.write(database, "vx-keys", {ce.CUP: CUP, ce.SMKX: SMKX, ce.RMKX: RMKX,
                                       ce.KNP: ENTRY_PGDN})
        ce.write(database, "vx-nocup", {ce.SMKX: SMKX, ce.RMKX: RMKX})
        # Only the test's database: the machine's entries have no say.
        env = dict(os.environ, TERMINFO=database, TERMINFO_DIRS=database, HOME=database,
                   TERM="vx-keys", LANG="C.UTF-8")
        env.pop("LC_ALL", None)
        check_keypad_and_keys(program, env)
        check_keypad_on_signal(program, env)
        for term in ("dumb", "vx-nocup"):
            check_refused(program, env, term)
    if failures:
        return 1
    print("terminfo: keypad transmit, the entry's keys and the refusals as they should be")
    return 0


if __name__ == "__main__":
    sys.exit(main())
