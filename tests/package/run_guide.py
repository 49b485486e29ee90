#!/usr/bin/env python3
"""Runs the shell blocks of the guides' build sections as a reader would copy
them, and fails on the first block that fails.

    run_guide.py <source folder> <work folder> <toolchain file> <stb folder>

The blocks are every ```sh block of README.md's "Use it in your program" and
"Building natively on Windows" sections and of docs/EMBEDDING.md's "As an
installed package" and "Without CMake" sections. Only the paths a test
needs are put in: the Windows paths (C:/deps, the folder of the stb headers;
C:/libs/qova, an install prefix) and the cross install's /opt/qova, each
under the work folder. A native block (one that names no toolchain) runs
with CMAKE_TOOLCHAIN_FILE set in its environment, which CMake takes as the
toolchain, since this machine builds for Windows only by cross-compiling;
and it runs twice, with the default generator and with Ninja Multi-Config
(CMAKE_GENERATOR), which stands in for Visual Studio: a multi-configuration
generator builds and installs what --config names.

Each block runs with bash -e in a folder of its own, which holds `qova` (the
sources) and `main.cpp` (a program that uses QOVA); a block that configures
"-S ." runs in a copy of the source folder's top level made of links, so
that its build folder is not the source folder's own.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

SECTIONS = {
    "README.md": ["Use it in your program", "Building natively on Windows"],
    "docs/EMBEDDING.md": ["As an installed package", "Without CMake: pkg-config and the link line"],
}


def section_text(document, heading):
    """The text under a heading, up to the next heading of its level or above."""
    lines = document.splitlines()
    for index, line in enumerate(lines):
        match = re.match(r"(#+) (.*)", line)
        if match and match.group(2).strip() == heading:
            level = len(match.group(1))
            body = []
            for following in lines[index + 1:]:
                next_heading = re.match(r"(#+) ", following)
                if next_heading and len(next_heading.group(1)) <= level:
                    break
                body.append(following)
            return "\n".join(body)
    raise SystemExit(f"no section '{heading}'")


def shell_blocks(text):
    return re.findall(r"^```sh\n(.*?)^```", text, re.M | re.S)


def link_farm(source, folder):
    """A folder whose entries link to the source folder's top level (no build folders)."""
    folder.mkdir(parents=True)
    for entry in source.iterdir():
        if not entry.name.startswith(("build", ".")):
            (folder / entry.name).symlink_to(entry)


def run_block(number, block, source, work, toolchain, stb, generator=None):
    prefixes = {"C:/deps": str(stb), "C:/libs/qova": str(work / "prefix-native"), "/opt/qova": str(work / "prefix")}
    script = block
    for path, replacement in prefixes.items():
        script = script.replace(path, replacement)
    folder = work / (f"block-{number}" + ("-multi" if generator else ""))
    if re.search(r"-S \.(\s|$)", script):
        link_farm(source, folder)
    else:
        folder.mkdir(parents=True)
        (folder / "qova").symlink_to(source)
    shutil.copy(source / "tests" / "package" / "consumer" / "main.cpp", folder / "main.cpp")
    environment = dict(os.environ)
    if "CMAKE_TOOLCHAIN_FILE" not in script:
        environment["CMAKE_TOOLCHAIN_FILE"] = str(toolchain)
    if generator:
        environment["CMAKE_GENERATOR"] = generator
    print(f"--- block {number}, in {folder} ({generator or 'default generator'}):\n{script}", flush=True)
    result = subprocess.run(["bash", "-e", "-c", script], cwd=folder, env=environment)
    if result.returncode != 0:
        print(f"block {number} failed with exit code {result.returncode}:\n{block}")
        return False
    return True


def main():
    source, work, toolchain, stb = (pathlib.Path(argument).resolve() for argument in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    blocks = []
    for name, headings in SECTIONS.items():
        document = (source / name).read_text(encoding="utf-8")
        for heading in headings:
            blocks += shell_blocks(section_text(document, heading))
    runs = 0
    for number, block in enumerate(blocks, 1):
        generators = [None]
        if "CMAKE_TOOLCHAIN_FILE" not in block and "cmake -S" in block:
            generators.append("Ninja Multi-Config")
        for generator in generators:
            if not run_block(number, block, source, work, toolchain, stb, generator):
                return 1
            runs += 1
    print(f"{len(blocks)} blocks of the guides ran ({runs} runs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
