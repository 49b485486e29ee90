#!/usr/bin/env python3
"""End-to-end test of the picture viewer with the pictures users have: a
file that cannot be loaded (the reason shows in the pane, which stays open),
a small picture shown large (crisp texels, a caption, panning that keeps
part of it in view, F to fit it again), a phone photo stored on its side (it
shows upright), an animated GIF (it plays) and a picture wider than the
driver's texture limit (it shows, in tiles). Each runs the real program
under Wine on the X display of the test command.

    viewer_pictures_e2e.py --viewer qova-viewer.exe [--artifacts DIR]

Driven with the X server's real pointer and keyboard, as viewer_e2e.py
drives it: a click gives the pane the keyboard first.
"""

import argparse
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demowindow  # noqa: E402
import e2e  # noqa: E402
import viewer_e2e  # noqa: E402
from e2e import WineProgram, check, report  # noqa: E402

BLACK, WHITE, RED, BLUE = (0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255)
GREEN, YELLOW = (0, 255, 0), (255, 255, 0)


def picture_of(width, height, colour_at):
    picture = demowindow.Picture(width, height)
    for y in range(height):
        for x in range(width):
            offset = (y * width + x) * 3
            picture.rgb[offset:offset + 3] = bytes(colour_at(x, y))
    return picture


def checker(folder):
    picture_of(8, 6, lambda x, y: WHITE if (x + y) % 2 else BLACK).save_png(os.path.join(folder, "checker.png"))


def sideways_photo(folder):
    """64 x 128 as stored, red above blue, with Exif orientation 6: shown
    turned a quarter clockwise, 128 x 64, blue on the left, red on the right."""
    png = os.path.join(folder, "stored.png")
    picture_of(64, 128, lambda x, y: RED if y < 64 else BLUE).save_png(png)
    stored = os.path.join(folder, "stored.jpg")
    subprocess.run(["convert", png, "-quality", "100", "-sampling-factor", "1x1", stored], check=True)
    with open(stored, "rb") as jpeg:
        data = jpeg.read()
    tiff = b"II*\x00" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0) + struct.pack("<I", 0)
    segment = b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(tiff)) + b"Exif\x00\x00" + tiff
    with open(os.path.join(folder, "photo.jpg"), "wb") as photo:
        photo.write(data[:2] + segment + data[2:])


def animation(folder):
    subprocess.run(["convert", "-size", "32x32", "xc:red", "xc:lime", "xc:blue", "-set", "delay", "20", "-loop", "0",
                    os.path.join(folder, "anim.gif")], check=True)


def wide(folder):
    """17000 x 400, beyond llvmpipe's 16384: green, then yellow."""
    picture = demowindow.Picture(17000, 400)
    row = bytes(GREEN) * 8500 + bytes(YELLOW) * 8500
    picture.rgb[:] = row * 400
    picture.save_png(os.path.join(folder, "wide.png"))


class PictureRun(viewer_e2e.ViewerRun):
    def __init__(self, options, name, prepare):
        self._options = options
        WineProgram.__init__(self, options.viewer, [name, "--screenshot", "shot.png"], prepare=prepare)


def start(run, line):
    """Waits for the line, then clicks the pane, which gives it the keyboard
    (a click without a move pans by nothing)."""
    started = demowindow.wait_for(lambda: run.pane_handle() and any(l.startswith(line) for l in run.lines()),
                                  viewer_e2e.START_TIMEOUT)
    check(started, "no \"%s\" line within %g s (exit code %s, output %r)"
          % (line, viewer_e2e.START_TIMEOUT, run.process.poll(), run.lines()))
    found = run.wait_for_line(line, 0)
    demowindow.xdotool("windowraise", run.host())
    before = len(run.lines())
    run.act("click", 320, 240)
    run.wait_for_line("zoom", before)
    return found


def differing(picture, box, colour):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if not viewer_e2e.close_to(picture.pixel(x, y), colour))


def failure_case(options):
    with PictureRun(options, "missing.png", None) as run:
        line = start(run, "failed ")
        check("Unable to open file" in line, "the failure line: %s" % line)
        shot = run.screenshot("failure")
        text = differing(shot, (0, 180, 640, 300), viewer_e2e.BACKGROUND)
        check(text > 100, "the reason is not drawn in the middle of the pane (%d pixels differ)" % text)
        time.sleep(1.0)
        check(run.process.poll() is None, "the viewer closed after the failure")
        report("a missing file: the reason in the pane (%d pixels of text), the viewer open" % text)


def checker_case(options):
    with PictureRun(options, "checker.png", checker) as run:
        start(run, "loaded 8x6")
        # 80 pane pixels a texel: nearest sampling, each texel a sharp square.
        shot = run.screenshot("checker")
        expect = [((79, 40), BLACK), ((80, 40), WHITE), ((159, 100), BLACK), ((160, 100), WHITE)]
        viewer_e2e.expect(shot, expect, "crisp texels")
        caption = sum(1 for y in range(2, 24) for x in range(2, 200) if sum(shot.pixel(x, y)) > 500)
        check(caption > 20, "no caption in the top-left corner (%d light pixels)" % caption)
        report("8x6 at 80x: crisp texels, a caption")

        # Dragged 600 pixels to the left, 7.5 texels, which would leave only 40
        # pixels of the picture in the pane: the view stops with 48 in it.
        before = len(run.lines())
        run.act("drag", "left", 600, 240, 0, 240)
        line = run.wait_for_line("zoom", before)
        check(line.split()[3] == "11.40", "the view after the drag: %s" % line)
        report("panned far left: " + line)
        before = len(run.lines())
        run.act("key", "F")
        line = run.wait_for_line("zoom", before)
        check(line == "zoom 80.0000 center 4.00 3.00", "F fits the picture again: %s" % line)
        report("fitted again with F")


def photo_case(options):
    with PictureRun(options, "photo.jpg", sideways_photo) as run:
        start(run, "loaded 128x64")
        shot = run.screenshot("photo")
        viewer_e2e.expect(shot, [((160, 240), BLUE), ((480, 240), RED)], "upright")
        report("a photo stored on its side: 128x64, upright")


def animation_case(options):
    with PictureRun(options, "anim.gif", animation) as run:
        start(run, "loaded 32x32")
        seen = set()
        deadline = time.time() + 20
        while len(seen) < 2 and time.time() < deadline:
            colour = run.screenshot("animation").pixel(320, 240)
            seen.update(c for c in ((255, 0, 0), GREEN, BLUE) if viewer_e2e.close_to(colour, c))
        check(len(seen) >= 2, "the animation does not play: only %r seen" % seen)
        report("an animated GIF plays: %d frames seen" % len(seen))


def wide_case(options):
    with PictureRun(options, "wide.png", wide) as run:
        start(run, "loaded 17000x400")
        shot = run.screenshot("wide")
        viewer_e2e.expect(shot, [((160, 240), GREEN), ((480, 240), YELLOW)], "wide")
        report("17000x400, beyond the texture limit: shown")


def run_case(options):
    for case in (failure_case, checker_case, photo_case, animation_case, wide_case):
        case(options)


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--artifacts")
    return e2e.run(run_case, parser.parse_args(arguments))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
