#!/usr/bin/env python3
"""What the end-to-end tests share (tests/demo, tests/examples): failures, a
Windows program run under Wine from a fresh working folder, pictures saved as
artifacts, and running one case as a test program.

Standard output and error are read through files: Wine hands a GUI program
the standard handles it was started with, so a file or a pipe receives
exactly what the program wrote (on a terminal Wine's console renders it with
cursor movements in between).

Standard library only.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import demowindow


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def report(message):
    print(message, flush=True)


class WineProgram:
    """A Windows program under Wine on the X display, with its arguments,
    started from a working folder of its own, which `prepare(folder)` may
    fill first. Stopped, and its folder removed, when the `with` block ends on
    any path."""

    def __init__(self, executable, arguments=(), prepare=None):
        self._executable = executable
        self._arguments = list(arguments)
        self._prepare = prepare
        self.process = None
        self.display = None
        self._output = self._errors = None

    def __enter__(self):
        check(os.path.isfile(self._executable), "the program is missing: " + self._executable)
        self.loader = os.environ.get("WINELOADER")
        check(self.loader and os.path.isfile(self.loader), "WINELOADER does not name Wine's loader; run scripts/test.sh")
        self.display = demowindow.Display()
        self.directory = tempfile.mkdtemp(prefix="qova-e2e-")
        try:
            if self._prepare:
                self._prepare(self.directory)
            self._output = open(os.path.join(self.directory, "stdout.txt"), "w+b")
            self._errors = open(os.path.join(self.directory, "stderr.txt"), "w+b")
            self.started = time.monotonic()
            self.process = subprocess.Popen([self.loader, os.path.abspath(self._executable)] + self._arguments,
                                            cwd=self.directory,
                                            env=self.environment(), stdin=subprocess.DEVNULL, stdout=self._output,
                                            stderr=self._errors)
        except BaseException:
            self._clean_up()
            raise
        return self

    def __exit__(self, kind, error, trace):
        try:
            self.stop()
        finally:
            self._clean_up()

    @staticmethod
    def environment():
        # Wine's own diagnostics would share the streams with the program's lines.
        return dict(os.environ, WINEDEBUG="-all")

    def stop(self):
        if self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)

    def _clean_up(self):
        if self.display:
            self.display.close()
        for stream in (self._output, self._errors):
            if stream:
                stream.close()
        shutil.rmtree(self.directory, ignore_errors=True)

    def seconds(self):
        return time.monotonic() - self.started

    def wait_for_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program is still running %g s later" % timeout)

    def output_lines(self):
        """What the program wrote to standard output so far, split at line ends
        (the last piece may be a line still being written)."""
        return self._read(self._output).replace("\r\n", "\n").split("\n")

    def error_lines(self):
        """What the program wrote to standard error, as whole lines."""
        text = self._read(self._errors)
        check(text == "" or text.endswith("\n"), "standard error ends inside a line: %r" % text)
        # The C runtime writes text-mode line ends, "\r\n" on Windows.
        return [line[:-1] if line.endswith("\r") else line for line in text.split("\n")[:-1]]

    @staticmethod
    def _read(stream):
        stream.flush()
        stream.seek(0)
        return stream.read().decode("utf-8", "replace")


def save(options, name, picture):
    """Keeps a picture in the artifacts folder, when one was given."""
    if options.artifacts:
        os.makedirs(options.artifacts, exist_ok=True)
        path = os.path.join(options.artifacts, name)
        picture.save_png(path)
        report("saved " + path)


def run(case, options):
    """Runs one case as a test program: 0 when it passes, 1 with the failure
    on standard error."""
    # A test runner that gives up on the case sends SIGTERM: unwind, so that
    # the program is stopped and its folder removed.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("FAILED: stopped by signal %d" % number))
    try:
        case(options)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr, flush=True)
        return 1
    report("passed")
    return 0
