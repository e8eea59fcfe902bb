#!/usr/bin/env python3
"""Empty replies typed at praxo's prompts on a terminal reach the engine.

    empty_replies_tty.py PRAXO

praxo runs on a pseudo-terminal (interactive, with line editing). An empty
line typed at the "?" value prompt of a DATA section cancels the solve
(message 73), one typed at HIDE's verification disregards the command, one
typed at ALT's "Row?" leaves the prompt; every following command runs. The
password typed at HIDE's prompt is read with the terminal's echo off, so it
never shows. A refused reply is asked for again on a terminal (in a script
it ends the command): SET's "New value?" after 1O0 takes the 7 typed next,
ALT's "Row?" after 99 takes the empty line typed next.
Exit status 0 when the session shows all of that.
"""
import os
import pty
import select
import sys
import tempfile
import time

MODEL = """MODEL:
MAX = X;
X <= C;
DATA:
C = ?;
ENDDATA
END
"""

# Typed after the model is taken: each line once the one before was read.
TYPED = [
    "GO",
    "",  # the "?" prompt of C: cancelled
    "LOOK 2",
    "HIDE",
    "sesame42",  # the password: never echoed
    "",  # the verification: disregarded
    "LOOK 3",
    "ALT",
    "",  # "Row?": left
    "LOOK 1",
    "SET TIMLIM 1O0",  # refused: asked again
    "7",
    "ALT 99",  # no such line: asked again
    "",  # "Row?": left
    "QUIT",
]


def waiting_for_input(pid):
    """True while praxo is blocked reading its terminal (standard input): in
    a read of descriptor 0 (line editing), or in the poll that waits for a
    line without it (standard input and the pipe that Ctrl-C writes)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            words = f.read().split()
    except OSError:
        return False
    if len(words) >= 2 and words[0] == "0" and int(words[1], 16) == 0:
        return True
    return len(words) >= 3 and words[0] == "7" and int(words[2], 16) == 2


def drain(fd, out):
    """Collects what praxo has written so far; False once it has ended."""
    while True:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            return True
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            return False
        if not chunk:
            return False
        out.extend(chunk)


def until_waiting(pid, fd, out, limit):
    """Reads praxo's output until it waits for the next typed line (or ends,
    or the limit passes: the test then fails on what it saw)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if not drain(fd, out):
            return False
        if waiting_for_input(pid):
            drain(fd, out)
            return True
    return False


def main():
    praxo = os.path.realpath(sys.argv[1])
    slowdown = int(os.environ.get("PRAXO_TEST_SLOWDOWN", "1"))
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "m.pxs"), "w") as f:
            f.write(MODEL)
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(folder)
            os.execv(praxo, [praxo])
        out = bytearray()
        limit = 60 * slowdown
        if until_waiting(pid, fd, out, limit):
            for line in ["TAKE m.pxs"] + TYPED:
                os.write(fd, (line + "\r").encode())
                if not until_waiting(pid, fd, out, limit):
                    break
        # After QUIT: the rest of the output, then praxo's end (killed when
        # it does not end within the limit).
        end = time.monotonic() + limit
        reaped, status = 0, 0
        while reaped == 0 and time.monotonic() < end:
            ended = not drain(fd, out)
            reaped, status = os.waitpid(pid, os.WNOHANG)
            if ended and reaped == 0:
                reaped, status = os.waitpid(pid, 0)
        if reaped == 0:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            status = 1 << 8
        text = out.decode(errors="replace").replace("\r", "")
    expected = [
        "[Error Code:   73]",       # the value prompt cancelled
        "2]X <= C;",              # LOOK 2 ran after it
        "[Error Code:   61]",       # HIDE's verification disregarded
        "3]DATA:",                # LOOK 3 ran after it
        "1]MAX = X;",             # LOOK 1 ran after ALT's prompt
        "[Error Code:  129]",       # 1O0 refused
        "    TIMLIM             0             7",  # 7 taken as the value asked again
        "[Error Code:    4]",       # line 99 refused
    ]
    missing = [e for e in expected if e not in text]
    if "sesame42" in text:
        missing.append("(the password was shown)")
    if "Invalid number, please retry!" in text:
        missing.append("(no retry of an empty answer)")
    if missing or os.WEXITSTATUS(status) != 0:
        sys.stdout.write(text)
        print("missing:", missing, "exit status:", os.WEXITSTATUS(status))
        return 1
    print("empty replies reached the engine on a terminal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
