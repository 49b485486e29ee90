#!/usr/bin/env python3
"""Checks that each library's header <qova/<Library>.hpp> includes every
public header of that library and <qova/Config.hpp>, and names each header
that a library has and its umbrella header lacks, or the reverse. A header
belongs to the library of its folder, include/qova/<library>/ (subfolders
too), unless a comment in it says "Part of QOVA::<library>.". Each class
defined at a header's top level (templates and NonCopyable aside) carries its
library's export macro, QOVA_<LIBRARY>_API, which a DLL build exports it by.

    umbrella_headers.py <source folder>
"""

import collections
import pathlib
import re
import sys


def library_of(header, folder):
    marker = re.search(r"Part of QOVA::([a-z]+)\.", header.read_text(encoding="utf-8"))
    return marker.group(1) if marker else folder


def unmarked_classes(header, library):
    """The top-level class definitions of header without library's export macro."""
    macro = f"QOVA_{library.upper()}_API"
    lines = header.read_text(encoding="utf-8").splitlines()
    problems = []
    for previous, line in zip([""] + lines, lines):
        definition = re.match(r"(class|struct) (\w+)", line)
        if not definition or line.rstrip().endswith(";") or previous.startswith("template"):
            continue
        if definition.group(2) != "NonCopyable" and macro not in line:
            problems.append(f"{header}: {definition.group(0)} lacks {macro} (a DLL build exports it by that)")
    return problems


def main():
    include = pathlib.Path(sys.argv[1]) / "include"
    problems = []
    headers = collections.defaultdict(set)
    for folder in sorted(path for path in (include / "qova").iterdir() if path.is_dir()):
        for header in folder.rglob("*.hpp"):
            library = library_of(header, folder.name)
            headers[library].add(header.relative_to(include).as_posix())
            problems += unmarked_classes(header, library)
    umbrellas = {path.stem.lower(): path for path in (include / "qova").glob("*.hpp") if path.stem != "Config"}
    for library in sorted(set(headers) | set(umbrellas)):
        umbrella = umbrellas.get(library, include / "qova" / (library.capitalize() + ".hpp"))
        if not umbrella.is_file():
            problems.append(f"{umbrella}: missing, for the headers of QOVA::{library}")
            continue
        included = set(re.findall(r"^#include <(qova/[^>]+)>", umbrella.read_text(encoding="utf-8"), re.M))
        for header in sorted(headers[library] - included):
            problems.append(f"{umbrella}: does not include <{header}>")
        for header in sorted(included - headers[library]):
            # Config.hpp and the umbrella headers of the libraries below.
            if header.count("/") > 1:
                problems.append(f"{umbrella}: includes <{header}>, which is not a public header of QOVA::{library}")
        if "qova/Config.hpp" not in included:
            problems.append(f"{umbrella}: does not include <qova/Config.hpp>")
    for problem in problems:
        print(problem)
    print(f"{len(headers)} libraries, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
