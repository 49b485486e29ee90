#!/usr/bin/env python3
"""End-to-end test of the editor example: the program under Wine on the X
display of the test command types into its own pane through window messages
(Latin and Arabic characters, a letter with a combining mark, arrows, Up and
Down, Ctrl+arrows by words, Delete, a mouse drag, Ctrl+C/X/V) and an input
method's composition through the pane's input context, printing its text
after each step.

    editor_e2e.py --editor qova-editor.exe [--artifacts DIR]

The test checks each step's text and caret, that the caret stepped across
the mixed-direction first line one character at a time (rightwards over the
Latin letters, leftwards over the Arabic ones), and the frame read back
while the composition was shown: text on the first line, the composition's
glyphs and its underline (the frame is kept in the artifacts folder).
"""

import argparse
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo"))
import e2e  # noqa: E402
from e2e import WineProgram, check, report  # noqa: E402

RUN_TIMEOUT = 120.0
ARABIC = "\u0645\u0631\u062d\u0628\u0627"
FIRST_LINE = "Hello " + ARABIC
COMPOSITION = "\u65e5\u672c\u8a9e"

EXPECTED_STEPS = [
    ("typed", FIRST_LINE + "\\ne\u0301x", 15),
    ("left", FIRST_LINE + "\\ne\u0301x", 14),
    ("left over a combining mark", FIRST_LINE + "\\ne\u0301x", 12),
    ("delete", FIRST_LINE + "\\nx", 12),
    ("up", FIRST_LINE + "\\nx", 0),
    ("word right", FIRST_LINE + "\\nx", 6),
    ("word left", FIRST_LINE + "\\nx", 0),
    ("down", FIRST_LINE + "\\nx", 12),
    ("pasted", FIRST_LINE + "\\nxHello", 18),
    ("cut", FIRST_LINE + "\\n", 12),
    ("pasted again", FIRST_LINE + "\\nxHello", 18),
    ("composing", FIRST_LINE + "\\nxHello", 18),
    ("committed", FIRST_LINE + "\\nxHello" + COMPOSITION, 21),
]


def steps_of(lines):
    steps = {}
    for line in lines:
        match = re.fullmatch(r"(.+): \[(.*)\] caret (\d+)", line)
        if match:
            steps[match.group(1)] = (match.group(2), int(match.group(3)))
    return steps


def check_walk(lines):
    walks = [line for line in lines if line.startswith("walk:")]
    check(len(walks) == 1, "no walk across the first line was printed")
    stops = [tuple(int(n) for n in stop.split("@")) for stop in walks[0].split()[1:]]
    check([index for index, _ in stops] == list(range(12)),
          "the caret did not step one character at a time across the first line: %s" % walks[0])
    x = [position for _, position in stops]
    check(all(x[i] < x[i + 1] for i in range(5)), "the caret did not move rightwards over the Latin letters: %s" % x)
    check(x[6] > x[5] and all(x[i] > x[i + 1] for i in range(6, 10)),
          "the caret did not move leftwards over the Arabic letters: %s" % x)


def case(options):
    with WineProgram(options.editor, ["--self-test"]) as run:
        code = run.wait_for_exit(RUN_TIMEOUT)
        lines = [line.strip() for line in run.output_lines() if line.strip()]
        for line in lines:
            report(line)
        errors = run.error_lines()
        check(errors == [], "the editor wrote on standard error: %s" % errors)
        steps = steps_of(lines)
        for name, text, caret in EXPECTED_STEPS:
            check(name in steps, "the step '%s' was not printed" % name)
            check(steps[name] == (text, caret),
                  "after '%s' the text and caret are %r, not %r" % (name, steps[name], (text, caret)))
        check("clipboard: xHello" in lines, "Ctrl+X did not put the cut line on the clipboard")
        check_walk(lines)
        pixels = [line for line in lines if line.startswith("pixels:")]
        check(pixels, "the frame with the composition was not checked")
        check("composition shown, drawn, committed" in lines, "the composition failed: %s" % pixels)
        check(code == 0, "the editor ended with exit code %s" % code)
        frame = os.path.join(run.directory, "editor-composing.png")
        if options.artifacts and os.path.isfile(frame):
            os.makedirs(options.artifacts, exist_ok=True)
            shutil.copy(frame, options.artifacts)
            report("saved " + os.path.join(options.artifacts, "editor-composing.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--editor", required=True)
    parser.add_argument("--artifacts")
    return e2e.run(case, parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
