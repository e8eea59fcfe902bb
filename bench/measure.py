"""Whole-process timing for the benchmark, and the name of the build timed.

Timing: a blocking wait on the child and a monotonic clock.

`Popen.wait(timeout=...)` polls with growing sleeps (it notices an exit only
at about 15, 31, 63 ms and then every 50 ms), so a short run reads as one of
a few steps. Here the caller blocks in poll() on the child's process descriptor
(pidfd), which wakes it at the exit, with the limit as the timeout (then the
child's process group is killed); the clock is read right before the launch
and right after the reap. wait4() also gives the
child's processor time and its peak resident size (its own and those of the
processes it waited for).
"""
import os
import re
import select
import signal
import subprocess
import tempfile
import threading
import time

# The process groups of the runs under way (a driver may run several at
# once, from threads): stop_all() ends them on an interrupt, since each run
# is a session of its own that the terminal's Ctrl-C does not reach.
_running = set()
_running_lock = threading.Lock()
_stopping = False


def stop_all():
    """Kills every run under way (each is reaped by its own run()), and
    every run started from now on."""
    global _stopping
    with _running_lock:
        _stopping = True
        for group in _running:
            try:
                os.killpg(group, signal.SIGKILL)
            except ProcessLookupError:
                pass


class Run:
    """One finished (or killed) process: seconds (None when it outlived the
    limit), processor seconds (user + system), peak resident bytes as wait4
    reports them, exit status and the merged output."""

    def __init__(self, seconds, cpu, maxrss, returncode, output):
        self.seconds, self.cpu, self.maxrss, self.returncode, self.output = seconds, cpu, maxrss, returncode, output


def run(command, limit, env=None, cwd=None):
    """Runs command with stdout and stderr into one temporary file and stdin
    from /dev/null; returns a Run."""
    with tempfile.TemporaryFile(mode="w+") as out:
        start = time.monotonic()
        proc = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                                cwd=cwd, start_new_session=True)
        # The process's descriptor turns readable at its exit: one blocking
        # poll with the limit as its timeout, no thread and no sleeps.
        exited = os.pidfd_open(proc.pid)
        with _running_lock:
            _running.add(proc.pid)
            if _stopping:
                os.killpg(proc.pid, signal.SIGKILL)
        try:
            waiter = select.poll()
            waiter.register(exited, select.POLLIN)
            try:
                in_time = bool(waiter.poll(limit * 1000))
            except BaseException:  # Ctrl-C in the driver: the run ends with it
                os.killpg(proc.pid, signal.SIGKILL)
                os.wait4(proc.pid, 0)
                raise
            if not in_time:
                os.killpg(proc.pid, signal.SIGKILL)
            _, status, usage = os.wait4(proc.pid, 0)
            seconds = time.monotonic() - start
        finally:
            with _running_lock:
                _running.discard(proc.pid)
            os.close(exited)
        proc.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        out.seek(0)
        text = out.read()
    if not in_time:
        return Run(None, None, None, -1, "timeout")
    return Run(seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, proc.returncode, text)


def build_name(build):
    """The build the figures belong to: its folder, build type and commit."""
    kind = "?"
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache) as f:
            found = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", f.read(), re.M)
        kind = found.group(1) if found and found.group(1) else kind
    commit = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip() or "?"
    return f"{build} ({kind}, commit {commit})"
