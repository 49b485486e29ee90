#!/usr/bin/env python3
"""End-to-end test of the plugin example: the host program under Wine on the
X display of the test command loads the plugin DLL, which makes a pane in the
host's window and draws into it, then unloads it and loads it again.

    plugin_e2e.py --host qova-example-plugin-host.exe [--artifacts DIR]

For each of the two cycles the test photographs the pane's surface from the
X server and checks the picture: the dark blue background at the corners and
the orange square at the centre. The second cycle's surface must be a new
one (the reloaded plugin made a new pane), and the host must end with exit
code 0, having seen the plugin unloaded after each cycle.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
import demowindow  # noqa: E402
import e2e  # noqa: E402
from e2e import WineProgram, check, report, save  # noqa: E402

START_TIMEOUT = 90.0
FRAME_TIMEOUT = 30.0
CYCLE_SECONDS = 12.0
HOST_TITLE = "QOVA Plugin Host"
PANE_SIZE = (320, 240)
BACKGROUND = (20, 30, 90)
SQUARE = (255, 140, 0)
TOLERANCE = 8


def near(colour, expected):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(colour, expected))


def shows_the_plugins_picture(picture):
    width, height = picture.width, picture.height
    corners = [picture.pixel(x, y) for x, y in ((2, 2), (width - 3, 2), (2, height - 3), (width - 3, height - 3))]
    centre = [picture.pixel(width // 2 + dx, height // 2 + dy) for dx in (-16, 0, 16) for dy in (-16, 0, 16)]
    return all(near(c, BACKGROUND) for c in corners) and all(near(c, SQUARE) for c in centre)


class HostRun(WineProgram):
    def __init__(self, options):
        super().__init__(options.host, ["--cycles", "2", "--seconds", str(CYCLE_SECONDS)])

    def said(self):
        return [line.strip() for line in self.output_lines() if line.strip()]

    def saw(self, line):
        return line in self.said()


def photograph(run, host, cycle, excluded):
    """The picture of the cycle's pane surface once it shows the plugin's frame."""
    def taken():
        if not run.saw("cycle %d attached" % cycle) or run.saw("cycle %d detached" % cycle):
            return None
        for surface in demowindow.pane_surfaces(run.display, host, PANE_SIZE):
            if surface in excluded:
                continue
            picture = run.display.capture(surface)
            if picture and shows_the_plugins_picture(picture):
                return surface, picture
        return None
    result = demowindow.wait_for(taken, FRAME_TIMEOUT)
    check(result, "cycle %d: no pane surface showed the square on the background; host said: %s"
          % (cycle, run.said()))
    return result


def run_case(options):
    with HostRun(options) as run:
        host = demowindow.wait_for(lambda: demowindow.find_host_window(run.display, run.process.pid, HOST_TITLE),
                                   START_TIMEOUT)
        check(host, "no \"%s\" window within %g s (exit code %s)" % (HOST_TITLE, START_TIMEOUT, run.process.poll()))
        seen = []
        for cycle in (1, 2):
            surface, picture = photograph(run, host, cycle, seen)
            report("cycle %d: the pane's surface shows the square at the centre" % cycle)
            seen.append(surface)
            save(options, "plugin-cycle%d.png" % cycle, picture)
        code = run.wait_for_exit(START_TIMEOUT + 2 * CYCLE_SECONDS)
        lines = run.said()
        report("host said: %s" % lines)
        check(code == 0, "the host ended with exit code %s" % code)
        check(run.error_lines() == [], "the host wrote to standard error: %r" % run.error_lines())
        for cycle in (1, 2):
            check("cycle %d unloaded" % cycle in lines, "the plugin was not unloaded after cycle %d" % cycle)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--artifacts")
    options = parser.parse_args()
    return e2e.run(run_case, options)


if __name__ == "__main__":
    sys.exit(main())
