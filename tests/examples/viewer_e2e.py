#!/usr/bin/env python3
"""End-to-end test of the picture viewer: the real program under Wine on the
X display of the test command, driven with the X server's own pointer and
keyboard (xdotool) as a user would drive it: a click that gives the pane the
keyboard, the wheel, a left drag, a right drag, the S key. Its screenshots
and its pane are checked after each step. The picture's file name is
Chinese and French, so that it reaches the viewer only through the wide
command line.

    viewer_e2e.py --viewer qova-viewer.exe [--artifacts DIR]

The picture is 256 x 256 texels in four quadrants: red, green, blue and
yellow. Where each pane pixel must land follows from the fit (the picture
as large as the 640 x 480 pane allows, centred), the zoom about the pointer
and the pan, computed here; the overview in the bottom-right corner shows
the whole picture in its own 160 x 120 pixels.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
import demowindow  # noqa: E402
import e2e  # noqa: E402
from e2e import WineProgram, check, report  # noqa: E402

START_TIMEOUT = 90.0
STEP_TIMEOUT = 30.0
HOST_TITLE = "QOVA Viewer"
PICTURE = "\u5199\u771f \u00e9t\u00e9.png"
PANE = (640, 480)
RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
BACKGROUND = (40, 40, 48)
TOLERANCE = 8


def quadrants():
    picture = demowindow.Picture(256, 256)
    for y in range(256):
        for x in range(256):
            colour = (RED if x < 128 else GREEN) if y < 128 else (BLUE if x < 128 else YELLOW)
            offset = (y * 256 + x) * 3
            picture.rgb[offset:offset + 3] = bytes(colour)
    return picture


def close_to(actual, expected):
    return all(abs(a - e) <= TOLERANCE for a, e in zip(actual, expected))


class ViewerRun(WineProgram):
    """The viewer showing the quadrants, which it reads from its folder, and
    saving its screenshots there."""

    def __init__(self, options):
        self._options = options
        WineProgram.__init__(self, options.viewer, [PICTURE, "--screenshot", "shot.png"],
                             prepare=lambda folder: quadrants().save_png(os.path.join(folder, PICTURE)))

    def lines(self):
        return [line.strip() for line in self.output_lines() if line.strip()]

    def pane_handle(self):
        for line in self.lines():
            if line.startswith("pane "):
                return line.split()[1]
        return None

    def wait_for_line(self, prefix, after):
        """The first line starting with prefix past line number after, once a frame line follows it."""
        def found():
            lines = self.lines()
            for index in range(after, len(lines)):
                if lines[index].startswith(prefix) and any(l.startswith("frame ") for l in lines[index + 1:]):
                    return lines[index]
            return None
        line = demowindow.wait_for(found, STEP_TIMEOUT)
        check(line, "no \"%s\" line and frame after it within %g s; output: %r" % (prefix, STEP_TIMEOUT,
                                                                                  self.lines()[after:]))
        return line

    def host(self):
        return demowindow.find_host_window(self.display, self.process.pid, HOST_TITLE)

    def act(self, *arguments):
        """The real pointer and keyboard on the pane, which fills the host's
        client area (whose X window the host's is), at pane pixels:
        wheel X Y NOTCHES, drag left|right X1 Y1 X2 Y2, click X Y, key LETTER."""
        host = self.host()
        check(host, "the viewer's window is not on the display")
        verb, values = arguments[0], [str(a) for a in arguments[1:]]
        at = lambda x, y: ["mousemove", "--window", str(host), x, y]
        if verb == "wheel":
            notches = int(values[2])
            steps = ["click", "--repeat", str(abs(notches)), "4" if notches > 0 else "5"]
            commands = at(values[0], values[1]) + ["sleep", "0.1"] + steps
        elif verb == "drag":
            button = "1" if values[0] == "left" else "3"
            x1, y1, x2, y2 = (int(v) for v in values[1:5])
            commands = at(str(x1), str(y1)) + ["sleep", "0.1", "mousedown", button]
            for i in range(1, 11):
                commands += at(str(x1 + (x2 - x1) * i // 10), str(y1 + (y2 - y1) * i // 10)) + ["sleep", "0.02"]
            commands += ["mouseup", button]
        elif verb == "click":
            commands = at(values[0], values[1]) + ["sleep", "0.1", "click", "1"]
        else:
            commands = ["key", values[0].lower()]
        demowindow.xdotool(*commands)

    def screenshot(self, name):
        """Presses S and reads the file the viewer saved."""
        shot = os.path.join(self.directory, "shot.png")
        if os.path.exists(shot):
            os.remove(shot)
        before = len(self.lines())
        self.act("key", "S")
        self.wait_for_line("saved ", before)
        picture = demowindow.Picture.from_file(shot)
        check((picture.width, picture.height) == PANE, "the screenshot is %dx%d" % (picture.width, picture.height))
        if self._options.artifacts:
            os.makedirs(self._options.artifacts, exist_ok=True)
            picture.save_png(os.path.join(self._options.artifacts, "viewer-%s.png" % name))
        return picture


def expect(picture, probes, step):
    for (x, y), colour in probes:
        check(close_to(picture.pixel(x, y), colour), "%s: pixel (%d, %d) is %r, expected %r"
              % (step, x, y, picture.pixel(x, y), colour))


def pane_picture(run):
    hosts = [window for window in demowindow.windows_of(run.display, run.process.pid)
             if run.display.title(window) == HOST_TITLE]
    surfaces = demowindow.pane_surfaces(run.display, hosts[0], PANE) if hosts else []
    return run.display.capture(surfaces[0]) if surfaces else None


def run_case(options):
    with ViewerRun(options) as run:
        started = demowindow.wait_for(lambda: run.pane_handle() and "loaded 256x256" in run.lines(), START_TIMEOUT)
        check(started, "the viewer did not load its picture within %g s (exit code %s, errors %r)"
              % (START_TIMEOUT, run.process.poll(), run.error_lines()))
        run.wait_for_line("loaded", 0)

        # A click on the pane gives it the keyboard; a click without a move
        # pans by nothing.
        demowindow.xdotool("windowraise", run.host())
        before = len(run.lines())
        run.act("click", 320, 240)
        run.wait_for_line("zoom", before)

        # Fitted: 1.875 pane pixels per texel, the picture from x = 80 to 560.
        fitted = run.screenshot("fitted")
        expect(fitted, [((200, 120), RED), ((440, 120), GREEN), ((200, 360), BLUE), ((440, 360), YELLOW),
                        ((40, 240), BACKGROUND), ((330, 250), YELLOW),
                        # The overview: 0.46875 pixels per texel, the picture from (490, 350) to (610, 470),
                        # black beside it inside the clipped corner.
                        ((500, 360), RED), ((600, 360), GREEN), ((500, 460), BLUE), ((600, 460), YELLOW),
                        ((480, 410), (0, 0, 0))], "fitted")
        report("fitted: quadrants and overview in place")

        # One notch at (200, 120), which shows texel (64, 64): twice the zoom
        # about it, so (330, 250) now shows texel (98.7, 98.7), in the red.
        before = len(run.lines())
        run.act("wheel", 200, 120, 1)
        line = run.wait_for_line("zoom", before)
        check(line.startswith("zoom 3.7500"), "the zoom after one notch: %s" % line)
        zoomed = run.screenshot("zoomed")
        expect(zoomed, [((200, 120), RED), ((330, 250), RED), ((40, 240), RED)], "zoomed")
        report("zoomed about the pointer: " + line)

        # A left drag by (-150, -150) pixels moves the picture 40 texels up
        # and left: (330, 250) shows texel (138.7, 138.7), in the yellow.
        before = len(run.lines())
        run.act("drag", "left", 400, 300, 250, 150)
        line = run.wait_for_line("zoom", before)
        panned = run.screenshot("panned")
        expect(panned, [((330, 250), YELLOW), ((200, 120), RED)], "panned")
        report("panned: " + line)

        # A right drag spans a selection: its 2-pixel outline lies outside
        # it, and inside it the picture is lightened.
        before = len(run.lines())
        run.act("drag", "right", 100, 100, 200, 160)
        line = run.wait_for_line("selection", before)
        selected = run.screenshot("selected")
        expect(selected, [((150, 99), (255, 255, 255)), ((99, 130), (255, 255, 255))], "selected")
        inside, plain = selected.pixel(150, 130), panned.pixel(150, 130)
        check(all(i >= p for i, p in zip(inside, plain)) and sum(inside) > sum(plain) + 30,
              "inside the selection (150, 130) is %r, without it %r" % (inside, plain))
        report("selected: " + line)

        # The pane itself, as the X server shows it, is what was saved.
        time.sleep(0.5)
        shown = demowindow.wait_for(lambda: pane_picture(run), STEP_TIMEOUT)
        check(shown, "the pane's surface could not be captured")
        differing = sum(1 for y in range(0, PANE[1], 4) for x in range(0, PANE[0], 4)
                        if not close_to(shown.pixel(x, y), selected.pixel(x, y)))
        check(differing == 0, "%d sampled pane pixels differ from the screenshot" % differing)
        if options.artifacts:
            shown.save_png(os.path.join(options.artifacts, "viewer-pane.png"))
        report("the pane shows what was saved")

        check(run.process.poll() is None, "the viewer ended by itself")
        check(run.error_lines() == [], "the viewer wrote to standard error: %r" % run.error_lines())


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--artifacts")
    return e2e.run(run_case, parser.parse_args(arguments))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
