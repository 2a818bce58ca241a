#!/usr/bin/env python3
"""Runs the uncontended reader-writer lock loop of VeltoCoreTests with its system calls traced and fails
when any system call (a futex above all) is made between the loop's two getppid markers.

Usage: CheckUncontendedLockSyscalls.py RUNNER TEST_EXECUTABLE
RUNNER is the emulator the build runs i386 programs under (empty when they run natively): its own
-strace option then lists the program's calls; natively strace does. Exit 77 (skipped) without strace.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FILTER = "--gtest_filter=ReadWriteLockUncontended.*"


def traced_lines(runner, executable):
    if runner:
        result = subprocess.run([runner, "-strace", executable, FILTER], capture_output=True, text=True)
        return result.returncode, (result.stderr + result.stdout).splitlines()
    strace = shutil.which("strace")
    if strace is None:
        print("strace is not installed: the check is skipped")
        sys.exit(77)
    # The leak check at exit stops the world through ptrace, which a traced process cannot do.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "trace")
        result = subprocess.run([strace, "-f", "-o", log, executable, FILTER], capture_output=True, text=True, env=env)
        with open(log, encoding="utf-8", errors="replace") as trace:
            return result.returncode, trace.read().splitlines()


def main():
    runner, executable = sys.argv[1], sys.argv[2]
    returncode, lines = traced_lines(runner, executable)
    if returncode != 0:
        print("the traced test failed (%d)" % returncode)
        print("\n".join(lines[-40:]))
        return 1
    call = re.compile(r"^(?:\[pid\s+\d+\]\s+|\d+\s+)?([a-z_0-9]+)\(")
    names = [m.group(1) for m in (call.match(line) for line in lines) if m]
    markers = [i for i, name in enumerate(names) if name == "getppid"]
    if len(markers) != 2:
        print("expected two getppid markers in the trace, found %d" % len(markers))
        print("\n".join(lines[-40:]))
        return 1
    inside = names[markers[0] + 1 : markers[1]]
    if inside:
        print("system calls made by the uncontended lock loop: %s" % ", ".join(sorted(set(inside))))
        return 1
    print("no system call between the markers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
