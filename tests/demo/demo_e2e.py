#!/usr/bin/env python3
"""End-to-end tests of the demo: the real program under Wine on the X display
that the test command provides, driven and photographed as a user would.

    demo_e2e.py CASE --demo qova-demo.exe --resources demo/resources [--artifacts DIR]

Each case starts the demo from a fresh working directory that holds the
chosen images under resources/, and stops it and waits for its windows to go
on every path. The demo is found by its process id, so cases may run side by
side on one display. The harness (the program under Wine, its output, the
artifacts) is e2e.py's, shared with the examples' tests.
"""

import argparse
import math
import os
import shutil
import sys
import time

import demowindow
from e2e import WineProgram, check, report, save
import e2e

# Generous bounds: Wine starts slowly on a loaded machine. Everything polls,
# so a healthy run takes only as long as it needs.
START_TIMEOUT = 90.0
EXIT_TIMEOUT = 60.0
ANIMATION_TIMEOUT = 20.0
WINDOWS_GONE_TIMEOUT = 30.0

COLOUR_TOLERANCE = 48  # per channel: JPEG decoders differ by a few levels, and edges by more
MATCH_AT_LEAST = 0.90  # of the samples, for the image a pane must show
MISMATCH_AT_MOST = 0.50  # of the samples, for the image a pane must not show
CHANGED_AT_LEAST = 0.01  # of a pane's pixels between two frames a moment apart

IMAGES = ("image1.jpg", "image2.jpg")


class DemoRun(WineProgram):
    """The demo, started from its own working directory with the given images."""

    def __init__(self, options, images=IMAGES):
        def copy_images(directory):
            os.mkdir(os.path.join(directory, "resources"))
            for image in images:
                shutil.copy(os.path.join(options.resources, image), os.path.join(directory, "resources", image))
        super().__init__(options.demo, prepare=copy_images)

    def __exit__(self, kind, error, trace):
        try:
            self.stop()
            gone = demowindow.wait_for(lambda: not demowindow.windows_of(self.display, self.process.pid),
                                       WINDOWS_GONE_TIMEOUT)
            if kind is None:
                check(gone, "the demo's windows are still on the display after the process ended")
        finally:
            super().__exit__(kind, error, trace)

    def wait_for_exit(self, timeout=EXIT_TIMEOUT):
        return super().wait_for_exit(timeout)

    def first_frame(self):
        """Waits for the host window with both panes drawn; returns (host, screenshot, panes)."""
        frame = demowindow.wait_for_first_frame(self.display, self.process.pid, START_TIMEOUT)
        check(frame, "no \"%s\" window with two drawn panes within %g s (exit code %s)"
              % (demowindow.HOST_TITLE, START_TIMEOUT, self.process.poll()))
        return frame


# --- Comparing a pane with a source image -------------------------------------
#
# The demo draws image 1 with its centre at the centre of its own area and
# turned by some angle, and image 2 at (x, 0) for some x in [-100, 100], both
# at their own pixel size with nearest filtering. The angle and x at the
# moment of capture are unknown, so each is searched for; the samples lie
# where the image must cover the pane whatever the angle or offset.

def spin_mapping(image, angle):
    radians = math.radians(angle)
    cos, sin = math.cos(radians), math.sin(radians)
    centre_x, centre_y = image.width / 2, image.height / 2

    def texel(x, y):
        dx, dy = x + 0.5 - centre_x, y + 0.5 - centre_y
        return math.floor(cos * dx + sin * dy + centre_x), math.floor(-sin * dx + cos * dy + centre_y)
    return texel


def slide_mapping(image, offset):
    return lambda x, y: (math.floor(x + 0.5 - offset), math.floor(y + 0.5))


def spin_samples(image, step):
    """Pane pixels inside the circle that the turning image covers at every angle."""
    radius = min(image.width, image.height) / 2 - 2
    centre_x, centre_y = image.width / 2, image.height / 2
    return [(x, y) for y in range(0, image.height, step) for x in range(0, image.width, step)
            if math.hypot(x + 0.5 - centre_x, y + 0.5 - centre_y) <= radius]


def slide_samples(image, step):
    """Pane pixels that the sliding image covers at every offset from -100 to 100."""
    return [(x, y) for y in range(1, image.height - 1, step) for x in range(101, image.width - 101, step)]


def spin_never_covered(image, pane):
    reach = math.hypot(image.width, image.height) / 2 + 1.5
    return [(x, y) for y in range(pane.height) for x in range(pane.width)
            if math.hypot(x + 0.5 - image.width / 2, y + 0.5 - image.height / 2) > reach]


def slide_never_covered(image, pane):
    return [(x, y) for y in range(image.height + 1, pane.height) for x in range(pane.width)]


def colour_found(pane_colour, image, texel):
    """The colour matches one of the texel's 3 x 3 neighbours: rounding at
    texel edges may pick a neighbour of the one computed here."""
    u, v = texel
    for nv in range(max(v - 1, 0), min(v + 2, image.height)):
        for nu in range(max(u - 1, 0), min(u + 2, image.width)):
            colour = image.pixel(nu, nv)
            if all(abs(a - b) <= COLOUR_TOLERANCE for a, b in zip(pane_colour, colour)):
                return True
    return False


def score(pane, image, mapping, samples):
    found = sum(colour_found(pane.pixel(x, y), image, mapping(x, y)) for x, y in samples)
    return found / len(samples)


def best_fit(pane, image, mapping_for, coarse, fine_step, fine_span, samples_for):
    """Searches the parameter that best explains the pane: a coarse pass over
    sparse samples, then a fine pass around the three best on dense ones."""
    sparse, dense = samples_for(image, 12), samples_for(image, 4)
    ranked = sorted(coarse, key=lambda value: -score(pane, image, mapping_for(image, value), sparse))
    best = (None, -1.0)
    for centre in ranked[:3]:
        steps = int(round(fine_span / fine_step))
        for i in range(-steps, steps + 1):
            value = centre + i * fine_step
            result = score(pane, image, mapping_for(image, value), dense)
            if result > best[1]:
                best = (value, result)
    return best[0], best[1], len(dense)


def best_spin(pane, image):
    angle, result, count = best_fit(pane, image, spin_mapping, range(0, 360, 2), 0.25, 2.0, spin_samples)
    return angle % 360, result, count


def best_slide(pane, image):
    return best_fit(pane, image, slide_mapping, range(-102, 103), 0.125, 1.0, slide_samples)


def black_fraction(pane, pixels):
    return sum(max(pane.pixel(x, y)) <= 16 for x, y in pixels) / len(pixels)


def changed_fraction(before, after):
    changed = 0
    for i in range(0, len(before.rgb), 3):
        if max(abs(before.rgb[i + k] - after.rgb[i + k]) for k in range(3)) > 32:
            changed += 1
    return changed / (before.width * before.height)


def check_panes(panes, image1, image2):
    """The left pane shows image 1 spinning, the right one image 2 sliding, both on black."""
    left, right = panes
    angle, left_match, left_count = best_spin(left, image1)
    offset, right_match, right_count = best_slide(right, image2)
    _, left_as_image2, _ = best_slide(left, image2)
    _, right_as_image1, _ = best_spin(right, image1)
    left_black = black_fraction(left, spin_never_covered(image1, left))
    right_black = black_fraction(right, slide_never_covered(image2, right))
    report("left pane: image1 turned %.2f degrees matches %.1f%% of %d samples (image2 sliding: %.1f%%); "
           "%.2f%% black where no angle reaches" % (angle, 100 * left_match, left_count, 100 * left_as_image2,
                                                   100 * left_black))
    report("right pane: image2 at x = %.3f matches %.1f%% of %d samples (image1 spinning: %.1f%%); "
           "%.2f%% black below it" % (offset, 100 * right_match, right_count, 100 * right_as_image1,
                                      100 * right_black))
    check(left_match >= MATCH_AT_LEAST, "the left pane does not show image1 turned about its centre")
    check(right_match >= MATCH_AT_LEAST, "the right pane does not show image2 at a slide offset")
    # A colour may match a neighbouring texel, so near the slide's ends the
    # best fit can lie up to a texel and a half beyond them.
    check(-101.5 <= offset <= 101.5, "image2 is at x = %.3f, outside -100 to 100" % offset)
    check(left_as_image2 <= MISMATCH_AT_MOST, "the left pane looks like image2")
    check(right_as_image1 <= MISMATCH_AT_MOST, "the right pane looks like image1")
    check(left_black == 1.0, "the left pane is not black where image1 can never be")
    check(right_black == 1.0, "the right pane is not black below image2")
    return angle, offset


# --- The cases -------------------------------------------------------------------

MWM_FUNCTIONS = {"all": 0x1, "resize": 0x2, "move": 0x4, "minimize": 0x8, "maximize": 0x10, "close": 0x20}


def check_host_window(run, host):
    display = run.display
    check(display.title(host) == demowindow.HOST_TITLE, "the host window's title is %r" % display.title(host))
    shape = display.geometry(host)
    # Wine's X window is the client area, which must hold both panes and the button.
    check(shape[2] >= 640 and shape[3] >= 480, "the host window's client area is only %dx%d" % shape[2:4])
    # NOTE: Wine tells the window manager what the Win32 style allows through the
    # Motif hints: [flags, functions, decorations, ...].
    hints = display.numbers(host, "_MOTIF_WM_HINTS")
    check(len(hints) >= 2, "the host window carries no window-manager hints")
    allowed = {name for name, bit in MWM_FUNCTIONS.items() if hints[1] & bit}
    report("host window: client area %dx%d, window manager may: %s" % (shape[2], shape[3],
                                                                      ", ".join(sorted(allowed))))
    check(allowed == {"move", "close"}, "the host window may be %s; only moving and closing were asked for"
          % ", ".join(sorted(allowed)))


def case_shows_images(options):
    image1, image2 = (demowindow.Picture.from_file(os.path.join(options.resources, name)) for name in IMAGES)
    with DemoRun(options) as run:
        host = demowindow.wait_for(lambda: demowindow.find_host_window(run.display, run.process.pid),
                                   START_TIMEOUT)
        check(host, "no \"%s\" window within %g s" % (demowindow.HOST_TITLE, START_TIMEOUT))
        report("the window appeared %.2f s after the start" % run.seconds())
        _, first, first_panes = run.first_frame()
        report("both panes were drawn %.2f s after the start" % run.seconds())
        check_host_window(run, host)
        save(options, "shows-images-first.png", first)
        angle, offset = check_panes(first_panes, image1, image2)

        # Any two frames of a running demo differ in both panes, except by
        # chance at the slide's turning points: poll instead of trusting one pair.
        taken = time.monotonic()

        def moved():
            shot = demowindow.screenshot(run.display, host)
            if not shot:
                return None
            changes = [changed_fraction(a, b) for a, b in zip(first_panes, shot[1])]
            return (shot, changes) if min(changes) >= CHANGED_AT_LEAST else None
        later = demowindow.wait_for(moved, ANIMATION_TIMEOUT, interval=0.25)
        check(later, "the panes did not both change within %g s" % ANIMATION_TIMEOUT)
        (picture, panes), changes = later
        report("%.2f s later the panes differ in %.1f%% and %.1f%% of their pixels"
               % (time.monotonic() - taken, 100 * changes[0], 100 * changes[1]))
        save(options, "shows-images-later.png", picture)
        later_angle, later_offset = check_panes(panes, image1, image2)
        check(later_angle != angle or later_offset != offset, "neither the angle nor the offset changed")
        check(run.process.poll() is None, "the demo ended by itself")
        check(run.error_lines() == [], "the demo wrote to standard error: %r" % run.error_lines())


def end_by_quit_button(run, host):
    # The pointer belongs to every program on the display, and another one
    # may move it between our move and our click: a click that went astray
    # is repeated, a few times at most.
    for clicks in range(1, 4):
        demowindow.click_quit(host)
        if demowindow.wait_for(lambda: run.process.poll() is not None, 15.0):
            break
    report("clicked Quit %d time(s)" % clicks)


# NOTE: Closing the window with real keys (Alt+F4) is left out on purpose.
# Wine records key states for the whole wineserver, which every test program
# shares, and the demo stops reading its X events once it has quit, so the
# release of Alt never arrives and Alt stays held for every program that
# runs after it. xdotool windowclose destroys the X window instead, which
# Wine does not turn into WM_CLOSE. The close box is the window manager's
# way of asking, and Wine turns it into SC_CLOSE and then WM_CLOSE, as
# Alt+F4 does.
def end_by_close_box(run, host):
    check(run.display.send_delete_window(host), "the close request could not be sent")


def ends_with_zero(ending):
    def case(options):
        with DemoRun(options) as run:
            host, _, _ = run.first_frame()
            asked = time.monotonic()
            ending(run, host)
            code = run.wait_for_exit()
            report("the demo ended %.2f s after it was asked to, with exit code %d"
                   % (time.monotonic() - asked, code))
            check(code == 0, "exit code %d after a normal quit" % code)
            check(run.error_lines() == [], "the demo wrote to standard error: %r" % run.error_lines())
    return case


def is_failed_load_line(line, name, directory):
    """The loader's line for a missing image: the system's reason (in its own
    words), then the folder the relative path was taken in, which Wine shows
    under drive Z:."""
    start = 'Failed to load image "resources/%s". Reason: Unable to open file: ' % name
    end = " (relative to Z:%s)" % directory.replace("/", "\\")
    return line.startswith(start) and line.endswith(end) and len(line) > len(start) + len(end)


def fails_to_load(images, missing):
    def case(options):
        with DemoRun(options, images) as run:
            code = run.wait_for_exit(START_TIMEOUT + EXIT_TIMEOUT)
            lines = run.error_lines()
            report("exit code %d after %.2f s; standard error: %r" % (code, run.seconds(), lines))
            check(code == 1, "exit code %d with %s missing" % (code, missing))
            check(len(lines) == 1 and is_failed_load_line(lines[0], missing, run.directory),
                  "expected exactly the loader's line for " + missing)
    return case


CASES = {
    "shows-images": case_shows_images,
    "quit-button": ends_with_zero(end_by_quit_button),
    "close-box": ends_with_zero(end_by_close_box),
    # With both missing, a second line would show that image2 was tried after image1 failed.
    "no-images": fails_to_load((), "image1.jpg"),
    "image1-missing": fails_to_load(("image2.jpg",), "image1.jpg"),
    "image2-missing": fails_to_load(("image1.jpg",), "image2.jpg"),
}


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--demo", required=True, help="the demo executable")
    parser.add_argument("--resources", required=True, help="the folder that holds image1.jpg and image2.jpg")
    parser.add_argument("--artifacts", help="where to save the screenshots taken")
    options = parser.parse_args(arguments)
    return e2e.run(CASES[options.case], options)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
