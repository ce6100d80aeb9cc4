#!/usr/bin/env python3
"""A shell's job control and nothing else, driven by a test through a socket instead of a person
at a prompt, so that each step between a stop and a continue happens when the test says:

    tests/e2e/job_shell.py CONTROL_FD [--background] [--job-ignores N[,N...]] PROGRAM [ARG...]

It runs as the leader of a session whose controlling terminal is its standard input, starts
PROGRAM as a job (a process group of its own) in the foreground, or in the background as `&`
does, and then reads commands, one per line, from the socket CONTROL_FD, answering each with "ok"
once it is done:

    fg      the job gets the terminal, and is continued (SIGCONT) if it is stopped, as `fg`
            does: a job that runs gets no signal
    bg      the job, if it is stopped, is continued in the background, as `bg` does
    flush   what was typed and not read yet is thrown away, as a shell reading it would
    kill N  signal N is sent to the job's process group

Its first line on the socket is "pid N", the job's process. As an interactive shell does, it
takes the terminal back when its foreground job stops, keeping the job's modes to set again at
`fg` (else its own modes, as found at its start), and while it has the terminal sets its line
editor's modes (no line editing, no echo), so that every byte typed is there to be read at once. Unlike a shell it never reads the terminal:
bytes typed while it has it stay there for whoever reads next. It ends when the job ends, with
the job's status (128 + N for death by signal N). With --job-ignores the job starts with signal N
(each of the signals listed) ignored, as a program that ignores it would be.
"""
import os
import select
import signal
import socket
import sys
import termios

# What a shell ignores so that job control cannot stop or end it; the job gets them back.
SHELL_IGNORES = (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGINT, signal.SIGQUIT)
TTY = 0
POLL_S = 0.02


def start(argv, background, job_ignores):
    pid = os.fork()
    if pid == 0:
        # As the shell's child does too, so that neither order of the two setpgid calls leaves a
        # moment in which the job could read the terminal from the wrong group.
        os.setpgid(0, 0)
        if not background:
            os.tcsetpgrp(TTY, os.getpid())
        for sig in SHELL_IGNORES:
            signal.signal(sig, signal.SIG_DFL)
        for sig in job_ignores:
            signal.signal(sig, signal.SIG_IGN)
        os.execv(argv[0], argv)
    try:
        os.setpgid(pid, pid)
    except PermissionError:  # the child has run exec already, its own setpgid done before it
        pass
    if not background:
        os.tcsetpgrp(TTY, pid)
    return pid


def line_editor_modes():
    """Takes the terminal's modes as a shell's line editor does while it reads a command."""
    modes = termios.tcgetattr(TTY)
    modes[3] &= ~(termios.ICANON | termios.ECHO)
    termios.tcsetattr(TTY, termios.TCSANOW, modes)


def main():
    control = socket.socket(fileno=int(sys.argv[1]))
    args = sys.argv[2:]
    background = args[0] == "--background"
    if background:
        args = args[1:]
    job_ignores = []
    if args[0] == "--job-ignores":
        job_ignores = [int(n) for n in args[1].split(",")]
        args = args[2:]
    for sig in SHELL_IGNORES:
        signal.signal(sig, signal.SIG_IGN)
    # The shell's own modes, which it sets again before it gives the terminal to a job that has
    # no modes kept: its line editor has restored them by the time a command runs.
    shell_modes = termios.tcgetattr(TTY)
    if background:
        line_editor_modes()
    job = start(args, background, job_ignores)
    state = {"modes": None, "foreground": not background, "stopped": False}

    def look_at_job():
        """Takes the terminal back if the foreground job has stopped; ends if the job has."""
        done, status = os.waitpid(job, os.WNOHANG | os.WUNTRACED)
        if done and os.WIFSTOPPED(status):
            state["stopped"] = True
            if state["foreground"]:
                state["modes"] = termios.tcgetattr(TTY)
                os.tcsetpgrp(TTY, os.getpgrp())
                line_editor_modes()
                state["foreground"] = False
        elif done:
            sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))

    control.sendall(b"pid %d\n" % job)
    pending = b""
    while True:
        look_at_job()
        ready, _, _ = select.select([control], [], [], POLL_S)
        if not ready:
            continue
        chunk = control.recv(4096)
        if not chunk:  # the test has gone: so does the job
            os.killpg(job, signal.SIGKILL)
            continue
        pending += chunk
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            words = line.decode().split()
            # A stop that came just before the command is seen first, as a shell would have.
            look_at_job()
            if words == ["fg"]:
                termios.tcsetattr(TTY, termios.TCSANOW, state["modes"] or shell_modes)
                state["modes"] = None
                os.tcsetpgrp(TTY, job)
                state["foreground"] = True
                if state["stopped"]:
                    state["stopped"] = False
                    os.killpg(job, signal.SIGCONT)
            elif words == ["bg"]:
                if state["stopped"]:
                    state["stopped"] = False
                    os.killpg(job, signal.SIGCONT)
            elif words == ["flush"]:
                termios.tcflush(TTY, termios.TCIFLUSH)
            elif len(words) == 2 and words[0] == "kill":
                os.killpg(job, int(words[1]))
            else:
                control.sendall(b"unknown command " + line + b"\n")
                continue
            control.sendall(b"ok\n")


if __name__ == "__main__":
    main()
