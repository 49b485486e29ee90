#!/usr/bin/env python3
"""Checks that each library's header <qova/<Library>.hpp> includes every
public header of that library and <qova/Config.hpp>, and names each header
that a library has and its umbrella header lacks, or the reverse. A header
belongs to the library of its folder, include/qova/<library>/ (subfolders
too), unless a comment in it says "Part of QOVA::<library>.".

    umbrella_headers.py <source folder>
"""

import collections
import pathlib
import re
import sys


def library_of(header, folder):
    marker = re.search(r"Part of QOVA::([a-z]+)\.", header.read_text(encoding="utf-8"))
    return marker.group(1) if marker else folder


def main():
    include = pathlib.Path(sys.argv[1]) / "include"
    problems = []
    headers = collections.defaultdict(set)
    for folder in sorted(path for path in (include / "qova").iterdir() if path.is_dir()):
        for header in folder.rglob("*.hpp"):
            headers[library_of(header, folder.name)].add(header.relative_to(include).as_posix())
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
