#!/usr/bin/env python3
"""Checks that each library's header <qova/<Library>.hpp> includes every
public header of include/qova/<library>/ (subfolders too) and
<qova/Config.hpp>, and names each header that a folder has and its umbrella
header lacks, or the reverse.

    umbrella_headers.py <source folder>
"""

import pathlib
import re
import sys


def main():
    include = pathlib.Path(sys.argv[1]) / "include"
    problems = []
    libraries = sorted(path for path in (include / "qova").iterdir() if path.is_dir())
    for library in libraries:
        umbrella = include / "qova" / (library.name.capitalize() + ".hpp")
        headers = {path.relative_to(include).as_posix() for path in library.rglob("*.hpp")}
        if not umbrella.is_file():
            problems.append(f"{umbrella}: missing, for the headers of {library}")
            continue
        included = set(re.findall(r"^#include <(qova/[^>]+)>", umbrella.read_text(encoding="utf-8"), re.M))
        for header in sorted(headers - included):
            problems.append(f"{umbrella}: does not include <{header}>")
        for header in sorted(included - headers - {"qova/Config.hpp"}):
            if not header.count("/") == 1:
                problems.append(f"{umbrella}: includes <{header}>, which is not a public header of {library.name}")
        if "qova/Config.hpp" not in included:
            problems.append(f"{umbrella}: does not include <qova/Config.hpp>")
    for problem in problems:
        print(problem)
    print(f"{len(libraries)} libraries, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
