#!/usr/bin/env python3
"""References for the text tests, made natively with HarfBuzz's hb-shape and
FreeType, apart from the library.

  shaping CASES FONTDIR OUT      glyphs of every case of the shaping table
  picture FONT PIXELS TEXT RASTERISER OUT.pgm
                                 TEXT shaped by hb-shape and rasterised by
                                 the native FreeType program RASTERISER
  runs FONT PIXELS RUNS RASTERISER OUT.pgm
                                 the same for a line of runs in visual order,
                                 "ltr:text|rtl:text|...", each shaped alone
                                 in its direction (right-to-left runs come
                                 out of hb-shape in visual order)
"""
import json
import subprocess
import sys

# 32 pixels per em in 1/64 pixel: hb-shape's positions come out in the same
# units as the library's.
SCALE = 32 * 64


def hb_shape(font, text, direction, scale):
    out = subprocess.run(
        ["hb-shape", "--font-size=%d" % scale, "--no-glyph-names", "--output-format=json",
         "--direction=" + direction, font, text],
        check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def shaped_line(font, runs, scale):
    """(glyph, cluster, x, y) in visual order, runs placed one after the other."""
    glyphs, pen, offset = [], 0, 0
    for direction, text in runs:
        for g in hb_shape(font, text, direction, scale):
            glyphs.append((g["g"], g["cl"] + offset, pen + g["dx"], -g["dy"]))
            pen += g["ax"]
        offset += len(text)
    return glyphs


def shaping(cases, font_dir, out):
    with open(cases, encoding="utf-8") as source, open(out, "w", encoding="utf-8") as sink:
        for line in source:
            if not line.strip() or line.startswith("#"):
                continue
            name, font, spec = line.rstrip("\n").split("\t")
            runs = [tuple(part.split(":", 1)) for part in spec.split(" | ")]
            glyphs = shaped_line(font_dir + "/" + font, runs, SCALE)
            sink.write("%s %d\n" % (name, len(glyphs)))
            for glyph in glyphs:
                sink.write("%d %d %d %d\n" % glyph)


def picture(font, pixels, text, rasteriser, out, runs=None):
    glyphs = shaped_line(font, runs or [("ltr", text)], int(pixels) * 64)
    lines = "".join("%d %d %d\n" % (g, x, y) for g, _, x, y in glyphs)
    subprocess.run([rasteriser, font, pixels, out], input=lines, check=True, text=True)


if __name__ == "__main__":
    if sys.argv[1] == "shaping":
        shaping(*sys.argv[2:5])
    elif sys.argv[1] == "runs":
        font, pixels, spec, rasteriser, out = sys.argv[2:7]
        runs = [tuple(part.split(":", 1)) for part in spec.split("|")]
        picture(font, pixels, None, rasteriser, out, runs)
    else:
        picture(*sys.argv[2:7])
