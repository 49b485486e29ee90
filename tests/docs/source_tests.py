#!/usr/bin/env python3
"""Checks the table "Where each source is tested" of tests/README.md: every
library source (src/**/*.cpp) has a row, every row names a source that
exists, and every test file a row names exists under tests/.

    source_tests.py <source folder>           checks, and names what is wrong
    source_tests.py <source folder> --draft   prints rows for the sources the
                                              table lacks: the tests named
                                              after the source or its class,
                                              else those that include its header
"""

import pathlib
import re
import sys

HEADING = "## Where each source is tested"


def table_rows(readme):
    text = readme.read_text(encoding="utf-8")
    if HEADING not in text:
        return None
    section = text.split(HEADING, 1)[1].split("\n## ", 1)[0]
    rows = {}
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 2 and cells[0].startswith("`src/"):
            rows[cells[0].strip("`")] = re.findall(r"`([^`]+)`", cells[1])
    return rows


def sources(root):
    return sorted(path.relative_to(root).as_posix() for path in (root / "src").rglob("*.cpp"))


def draft_tests(root, source):
    stem = pathlib.Path(source).stem
    tests = root / "tests"
    named = sorted(p.relative_to(tests).as_posix() for p in tests.rglob(f"{stem}*Test*.cpp"))
    if named:
        return named
    header = re.sub(r"^src/", "", source[: -len(".cpp")]) + ".hpp"
    public = "qova/" + header
    including = []
    for test in sorted(tests.rglob("*.cpp")):
        text = test.read_text(encoding="utf-8", errors="replace")
        if f'"{header}"' in text or f"<{public}>" in text:
            including.append(test.relative_to(tests).as_posix())
    return including[:3]


def main():
    root = pathlib.Path(sys.argv[1])
    rows = table_rows(root / "tests" / "README.md")
    if "--draft" in sys.argv:
        for source in sources(root):
            if rows is None or source not in rows:
                tests = ", ".join(f"`{t}`" for t in draft_tests(root, source)) or "(none found)"
                print(f"| `{source}` | {tests} |")
        return 0
    if rows is None:
        print(f"tests/README.md has no section '{HEADING}'")
        return 1
    problems = []
    for source in sources(root):
        if source not in rows:
            problems.append(f"{source}: no row in tests/README.md ('{HEADING}'); --draft suggests one")
    for source, tests in rows.items():
        if not (root / source).is_file():
            problems.append(f"{source}: has a row but no longer exists")
        if not tests:
            problems.append(f"{source}: its row names no test file")
        for test in tests:
            if not (root / "tests" / test).is_file():
                problems.append(f"{source}: its test tests/{test} does not exist")
    for problem in problems:
        print(problem)
    print(f"{len(rows)} sources in the table, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
