#!/usr/bin/env python3
"""Sends commands to Audacity's scripting pipe (mod-script-pipe), one after the other, and prints
each reply. The pipe's two FIFOs have fixed names per user, so one Audacity at a time.
Usage: audacity_pipe.py PID TIMEOUT_SECONDS COMMAND_FILE
COMMAND_FILE holds one command a line. Each command has TIMEOUT_SECONDS to be answered; PID is
Audacity's process, watched so that a crash is told from a hang.
Exit 0: every command answered "OK"; 1: a command answered "Failed!" (its reply is printed);
2: bad usage; 124: no answer in time (Audacity hangs); 125: Audacity is gone."""

import errno
import os
import select
import sys
import time

PIPE_TO = "/tmp/audacity_script_pipe.to.%d" % os.getuid()
PIPE_FROM = "/tmp/audacity_script_pipe.from.%d" % os.getuid()
DONE = "BatchCommand finished: "


class Gone(Exception):
    pass


class TimedOut(Exception):
    pass


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie has finished too.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for(pid, deadline, what):
    if not alive(pid):
        raise Gone(what)
    if time.monotonic() > deadline:
        raise TimedOut(what)
    time.sleep(0.05)


def open_pipes(pid, deadline):
    # Audacity opens its reading end first; a non-blocking open for writing fails until it has.
    while True:
        try:
            to_fd = os.open(PIPE_TO, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as error:
            if error.errno not in (errno.ENOENT, errno.ENXIO):
                raise
            wait_for(pid, deadline, "opening the scripting pipe")
    os.set_blocking(to_fd, True)
    from_fd = os.open(PIPE_FROM, os.O_RDONLY | os.O_NONBLOCK)
    return to_fd, from_fd


def reply(pid, from_fd, deadline, command):
    """Reads until the closing line and the empty line after it."""
    text = b""
    while True:
        if time.monotonic() > deadline:
            raise TimedOut(command)
        ready, _, _ = select.select([from_fd], [], [], 0.2)
        if ready:
            chunk = os.read(from_fd, 65536)
            if chunk:
                text += chunk
                lines = text.decode(errors="replace").split("\n")
                if any(l.startswith(DONE) for l in lines) and text.endswith(b"\n\n"):
                    return text.decode(errors="replace")
                continue
            # No writer yet (or it closed): Audacity opens its writing end after the first command.
            time.sleep(0.05)
        wait_for(pid, deadline, command)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    pid, timeout = int(sys.argv[1]), float(sys.argv[2])
    with open(sys.argv[3]) as f:
        commands = [line.strip() for line in f if line.strip()]
    try:
        to_fd, from_fd = open_pipes(pid, time.monotonic() + timeout)
        for command in commands:
            started = time.monotonic()
            os.write(to_fd, (command + "\n").encode())
            answer = reply(pid, from_fd, started + timeout, command)
            print("> %s (%.1f s)" % (command, time.monotonic() - started))
            print("\n".join("  " + l for l in answer.strip().split("\n")))
            sys.stdout.flush()
            if (DONE + "OK") not in answer:
                print("audacity_pipe: '%s' failed" % command, file=sys.stderr)
                return 1
    except TimedOut as what:
        print("audacity_pipe: no answer within %g s to: %s" % (timeout, what), file=sys.stderr)
        return 124
    except Gone as what:
        print("audacity_pipe: Audacity exited while waiting for: %s" % what, file=sys.stderr)
        return 125
    return 0


if __name__ == "__main__":
    sys.exit(main())
