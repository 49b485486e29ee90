"""What the examples' end-to-end tests share: failing with a message, and one
example program run under Wine on the test command's X display, its output
kept in files of a temporary folder, which the program runs in."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
import demowindow  # noqa: E402


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def report(message):
    print(message, flush=True)


class WineProgram:
    """Runs `program` with `arguments` for the span of a `with` block, which
    ends it if it still runs; `display` is an open demowindow.Display."""

    def __init__(self, program, arguments=(), prefix="qova-example-"):
        self._program = program
        self._arguments = list(arguments)
        self._prefix = prefix

    def __enter__(self):
        check(os.path.isfile(self._program), "the program is missing: " + self._program)
        self.loader = os.environ.get("WINELOADER")
        check(self.loader and os.path.isfile(self.loader), "WINELOADER does not name Wine's loader; run scripts/test.sh")
        self.display = demowindow.Display()
        self._directory = tempfile.mkdtemp(prefix=self._prefix)
        self._output = open(os.path.join(self._directory, "stdout.txt"), "w+b")
        self._errors = open(os.path.join(self._directory, "stderr.txt"), "w+b")
        environment = dict(os.environ, WINEDEBUG="-all")
        self.process = subprocess.Popen([self.loader, os.path.abspath(self._program)] + self._arguments,
                                        cwd=self._directory, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=self._output, stderr=self._errors)
        return self

    def __exit__(self, kind, error, trace):
        try:
            if self.process.poll() is None:
                self.process.terminate()
                try:
                    self.process.wait(10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait(10)
        finally:
            self.display.close()
            self._output.close()
            self._errors.close()
            for name in ("stdout.txt", "stderr.txt"):
                try:
                    os.remove(os.path.join(self._directory, name))
                except OSError:
                    pass
            os.rmdir(self._directory)

    def _text(self, stream):
        stream.flush()
        stream.seek(0)
        return stream.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def lines(self):
        return self._text(self._output).split("\n")

    def error_lines(self):
        return [line for line in self._text(self._errors).split("\n") if line]


def find_titled_window(display, pid, title):
    """The process's viewable top-level window with that title, or None."""
    for window in demowindow.windows_of(display, pid):
        shape = display.geometry(window)
        if shape and shape[4] and display.title(window) == title:
            return window
    return None


def pane_surfaces(display, host, size):
    """The off-screen X windows that Wine renders the OpenGL of the host's
    panes into, at the given size (see demowindow.pane_surfaces)."""
    anchors = display.numbers(host, "_NET_WM_USER_TIME_WINDOW")
    if not anchors:
        return []
    found = []
    for top in display.children(display.root):
        if not display.same_client(top, anchors[0]):
            continue
        for child in display.children(top):
            shape = display.geometry(child)
            if shape and (shape[2], shape[3]) == size:
                found.append(child)
    return found
