#!/usr/bin/env python3
"""End-to-end test of the resizable example: the real program under Wine on
the X display of the test command, its host window resized from a second
process, and its pane photographed after each size.

    resizable_e2e.py --example qova-resizable.exe --resizer qova-resize-host.exe [--artifacts DIR]

The example writes a line for each frame of its refresh callback (and for
each frame of its own loop at a new size) with the centre of the green
square it read back from that frame. The test checks, for every size:
- frames were drawn through the refresh callback at that size while the
  resize was being handled (the example's own loop cannot run inside the
  host's message handling);
- the latest frame at that size has the square at the centre of the size;
- the pane's surface, captured from the X server, shows the square at the
  centre of the size.
Then the same sizes are set while the host's thread runs Windows' modal
size/move loop, as when the user drags the border: there the example's loop
stands still, and the callback must keep drawing, at every size, frame after
frame while the size stays (the timer of the modal loop).
"""

import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
import demowindow  # noqa: E402
import e2e  # noqa: E402
from e2e import WineProgram, check, report, save  # noqa: E402

START_TIMEOUT = 90.0
FRAME_TIMEOUT = 30.0
RESIZER_TIMEOUT = 60.0
CENTRE_TOLERANCE = 2.0  # pixels: the square turns, and its edges are rounded to pixels
HOST_TITLE = "QOVA Resizable"
INITIAL_SIZE = (640, 480)
# Shrinking, growing past the first size, and back.
SIZES = ((560, 400), (420, 300), (300, 220), (720, 540), (640, 480))
# Set one after the other inside one size/move loop, 0.3 s apart.
SIZE_MOVE_SIZES = ((600, 420), (480, 360), (680, 500))
# Frames per size inside the loop: the timer draws about one each 15 ms.
SIZE_MOVE_FRAMES_AT_LEAST = 3

FRAME_LINE = re.compile(r"frame (\d+) (loop|refresh) (\d+)x(\d+) sprite (-?[\d.]+) (-?[\d.]+) sizemove ([01])$")


class ExampleRun(WineProgram):
    def __init__(self, options):
        super().__init__(options.example)
        self._resizer = options.resizer

    def host_handle(self):
        for line in self.output_lines():
            if line.startswith("host "):
                return line.split()[1]
        return None

    def frames(self):
        """(number, source, (width, height), (x, y), sizemove) for every frame line written so far."""
        result = []
        for line in self.output_lines():
            match = FRAME_LINE.match(line.strip())
            if match:
                number, source, width, height, x, y, sizemove = match.groups()
                result.append((int(number), source, (int(width), int(height)), (float(x), float(y)),
                               sizemove == "1"))
        return result

    def resize(self, *sizes, size_move=False):
        started = time.monotonic()
        completed = subprocess.run([self.loader, os.path.abspath(self._resizer), self.host_handle()] +
                                   (["--sizemove"] if size_move else []) + ["%dx%d" % size for size in sizes],
                                   env=self.environment(),
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RESIZER_TIMEOUT)
        check(completed.returncode == 0, "the resizer failed: %s" % completed.stdout.decode("utf-8", "replace"))
        return time.monotonic() - started


def pane_surface(display, host, size):
    """The off-screen X window that Wine renders the pane's OpenGL into, at the given size."""
    surfaces = demowindow.pane_surfaces(display, host, size)
    return surfaces[0] if surfaces else None


def square_centre(picture):
    total_x = total_y = count = 0
    for y in range(picture.height):
        for x in range(picture.width):
            r, g, b = picture.pixel(x, y)
            if r < 64 and g > 192 and b < 64:
                total_x += x + 0.5
                total_y += y + 0.5
                count += 1
    return (total_x / count, total_y / count, count) if count else None


def near_centre(point, size):
    return abs(point[0] - size[0] / 2) <= CENTRE_TOLERANCE and abs(point[1] - size[1] / 2) <= CENTRE_TOLERANCE


def photograph(run, host, size):
    """Waits for the pane's surface at that size to show the square; returns (picture, centre)."""
    def taken():
        surface = pane_surface(run.display, host, size)
        picture = run.display.capture(surface) if surface else None
        centre = square_centre(picture) if picture else None
        return (picture, centre) if centre and near_centre(centre, size) else None
    result = demowindow.wait_for(taken, FRAME_TIMEOUT)
    check(result, "the pane's surface never showed the square at the centre of %dx%d" % size)
    return result


def run_case(options):
    with ExampleRun(options) as run:
        host = demowindow.wait_for(lambda: run.host_handle() and
                                   demowindow.find_host_window(run.display, run.process.pid, HOST_TITLE),
                                   START_TIMEOUT)
        check(host, "no \"%s\" window within %g s (exit code %s)" % (HOST_TITLE, START_TIMEOUT,
                                                                       run.process.poll()))
        picture, centre = photograph(run, host, INITIAL_SIZE)
        report("first frame: square at (%.1f, %.1f) of %dx%d" % ((centre[0], centre[1]) + INITIAL_SIZE))
        save(options, "resizable-initial.png", picture)

        for size in SIZES:
            before = run.frames()
            last_before = before[-1][0] if before else 0
            seconds = run.resize(size)
            picture, centre = photograph(run, host, size)
            save(options, "resizable-%dx%d.png" % size, picture)

            frames = [frame for frame in run.frames() if frame[0] > last_before and frame[2] == size]
            refreshed = [frame for frame in frames if frame[1] == "refresh"]
            report("%dx%d: resized in %.2f s; %d refresh and %d loop frame lines at that size; square at "
                   "(%.1f, %.1f) in the captured surface"
                   % (size + (seconds, len(refreshed), len(frames) - len(refreshed)) + centre[:2]))
            check(refreshed, "no frame was drawn through the refresh callback at %dx%d" % size)
            latest = frames[-1]
            check(near_centre(latest[3], size), "the latest frame at %dx%d has the square at (%.1f, %.1f)"
                  % (size + latest[3]))

        before = run.frames()
        last_before = before[-1][0] if before else 0
        seconds = run.resize(*SIZE_MOVE_SIZES, size_move=True)
        final = SIZE_MOVE_SIZES[-1]
        picture, centre = photograph(run, host, final)
        save(options, "resizable-sizemove-%dx%d.png" % final, picture)
        frames = [frame for frame in run.frames() if frame[0] > last_before]
        for size in SIZE_MOVE_SIZES:
            inside = [frame for frame in frames if frame[2] == size and frame[1] == "refresh" and frame[4]]
            report("%dx%d inside the size/move loop: %d refresh frames" % (size + (len(inside),)))
            check(len(inside) >= SIZE_MOVE_FRAMES_AT_LEAST,
                  "only %d frames were drawn at %dx%d inside the size/move loop" % ((len(inside),) + size))
            misplaced = [frame for frame in inside if not near_centre(frame[3], size)]
            # The driver takes a grown surface's size at the next buffer swap:
            # the first frame at a larger size may still be drawn at the old one.
            check(len(misplaced) <= 1, "%d frames at %dx%d have the square away from the centre: %r"
                  % ((len(misplaced),) + size + (misplaced[:3],)))
        check(any(frame[1] == "loop" for frame in frames if frame[0] > max(f[0] for f in frames if f[4])),
              "the example's own loop did not draw again after the size/move loop")
        report("size/move loop of %.2f s; square at (%.1f, %.1f) of %dx%d in the captured surface after it"
               % ((seconds,) + centre[:2] + final))

        check(run.process.poll() is None, "the example ended by itself")
        check(run.error_lines() == [], "the example wrote to standard error: %r" % run.error_lines())


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--example", required=True)
    parser.add_argument("--resizer", required=True)
    parser.add_argument("--artifacts")
    options = parser.parse_args(arguments)
    return e2e.run(run_case, options)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
