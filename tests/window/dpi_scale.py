#!/usr/bin/env python3
"""The DPI scale that windows read in a Wine prefix whose display is set to
144 DPI (HKCU\\Control Panel\\Desktop, LogPixels): 1.5 for a top-level window
and for a child pane, as GetDpiForWindow, GetDpiForSystem and LOGPIXELSX say.

    dpi_scale.py --probe qova-dpi-scale-probe.exe --folder DIR

The prefix is a private copy of the suite's (WINEPREFIX), made in DIR, with
a wineserver of its own, which Wine needs restarted to read the new value;
the copy and its server are gone when the test ends. Standard library only.
"""

import argparse
import os
import shutil
import subprocess
import sys

SYSTEM = os.path.join("drive_c", "windows", "system32")


def copy_prefix(source, copy):
    """The prefix's own files copied, Wine's system folder (only read while
    Wine runs) linked file by file."""
    shutil.rmtree(copy, ignore_errors=True)
    os.makedirs(copy)
    subprocess.run("tar -C '%s' --exclude='./%s' -cf - . | tar -C '%s' -xf -" % (source, SYSTEM, copy),
                   shell=True, check=True)
    subprocess.run(["cp", "-al", os.path.join(source, SYSTEM), os.path.join(copy, SYSTEM)], check=True)


def wine(environment, loader, *arguments, output=None):
    with open(output or os.devnull, "w") as stream:
        return subprocess.run([loader] + list(arguments), env=environment, stdout=stream, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, timeout=120).returncode


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--folder", required=True)
    options = parser.parse_args(arguments)

    source, loader = os.environ.get("WINEPREFIX"), os.environ.get("WINELOADER")
    if not source or not os.path.isfile(os.path.join(source, "system.reg")) or not loader:
        print("FAILED: WINEPREFIX and WINELOADER must name the suite's prefix and Wine; run scripts/test.sh")
        return 1
    prefix = os.path.join(os.path.abspath(options.folder), "dpi-144-prefix")
    environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    server = [os.path.join(os.path.dirname(loader), "wineserver")]
    if not os.path.isfile(server[0]):
        server = ["wineserver"]
    try:
        copy_prefix(source, prefix)
        wine(environment, loader, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
             "/d", "144", "/f")
        subprocess.run(server + ["-k"], env=environment)
        subprocess.run(server + ["-w"], env=environment)
        output = os.path.join(prefix, "probe.txt")
        code = wine(environment, loader, os.path.abspath(options.probe), output=output)
        with open(output) as stream:
            lines = stream.read().split("\n")
    finally:
        subprocess.run(server + ["-k"], env=environment)
        subprocess.run(server + ["-w"], env=environment)
        shutil.rmtree(prefix, ignore_errors=True)

    print("\n".join(lines))
    values = dict(line.split(" ", 1) for line in lines if " " in line)
    failures = []
    if code != 0:
        failures.append("the probe ended with %d" % code)
    for name in ("system-dpi", "window-dpi", "logpixelsx"):
        if values.get(name) != "144":
            failures.append("%s is %r, not 144" % (name, values.get(name)))
    for name in ("scale-top", "scale-pane"):
        if values.get(name) != "1.5000":
            failures.append("%s is %r, not 1.5" % (name, values.get(name)))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
