#!/usr/bin/env python3
"""Compares the catalogue of error lines in docs/EMBEDDING.md with the lines
that the library's sources write to err(), and names every line that one side
has and the other lacks.

    error_catalogue.py <source folder>

A line in the sources is an `err() << ... << std::endl` statement: its string
literals are its text and every other piece (a number, a string, the system's
text) is a placeholder. A piece that is a `const char*` parameter of the
function around the statement (a prefix such as "Failed to create the hidden
window: ") takes the literal that each call of that function passes. In the
catalogue, the lines are the `code spans` of the first column of the tables
under "The lines you can meet", with <name> for a placeholder. A source line
and a catalogue line match when the catalogue line is the source line with
each placeholder replaced by some text. Exit code 0 when every line on each
side matches one on the other.
"""

import pathlib
import re
import sys

MANIPULATORS = {"std::boolalpha", "std::noboolalpha", "std::dec", "std::hex", "std::flush", "std::fixed"}
STRING = r'"(?:[^"\\\n]|\\.)*"'


def strip_comments(code):
    """The code with comments blanked out (newlines kept, so line numbers
    stay right), string and character literals untouched."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|' + STRING + r"|'(?:[^'\\\n]|\\.)*'", re.S)

    def blank(match):
        text = match.group(0)
        if text.startswith("/"):
            return re.sub(r"[^\n]", " ", text)
        return text

    return pattern.sub(blank, code)


def split_top_level(text, separator):
    """Splits text at separator outside brackets and literals."""
    pieces, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            end = re.compile(STRING if c == '"' else r"'(?:[^'\\\n]|\\.)*'").match(text, i).end()
            i = end
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and text.startswith(separator, i):
            pieces.append(text[start:i])
            i += len(separator)
            start = i
            continue
        i += 1
    pieces.append(text[start:])
    return [piece.strip() for piece in pieces]


def unescape(literal):
    body = literal[1:-1]
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def literal_text(piece):
    """The text of a piece made only of string literals, or None."""
    literals = re.findall(STRING, piece)
    if literals and re.fullmatch(r"(?:\s*" + STRING + r")+\s*", piece):
        return "".join(unescape(literal) for literal in literals)
    return None


def statement_end(code, start):
    """The index of the ';' that ends the statement starting at start."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c in "\"'":
            i = re.compile(STRING if c == '"' else r"'(?:[^'\\\n]|\\.)*'").match(code, i).end()
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == ";" and depth == 0:
            return i
        i += 1
    return len(code)


FUNCTION = re.compile(r"\b(\w+)\s*\(((?:[^()]|\([^()]*\))*)\)\s*(?:const\s*)?(?:noexcept\s*)?\{")
KEYWORDS = ("if", "while", "for", "switch", "catch")


def enclosing_parameter(code, position, name):
    """(function name, parameter index) when name is a const char* parameter
    of the nearest function definition before position, else None."""
    found = None
    for match in FUNCTION.finditer(code, 0, position):
        if match.group(1) not in KEYWORDS:
            found = match
    if not found:
        return None
    for index, parameter in enumerate(split_top_level(found.group(2), ",")):
        if re.fullmatch(r"const\s+char\s*\*\s*" + re.escape(name), parameter):
            return found.group(1), index
    return None


def call_literals(sources, path, function, index, depth=0):
    """[(text, where)] for the calls of function, text being what a call
    passes as argument index: a literal, or what the calls of the caller pass
    when the argument is the caller's own const char* parameter, or None for
    anything else. Calls in the same file are taken when there are any
    (helpers are file-local)."""
    results = []
    files = [path] if re.search(r"\b" + re.escape(function) + r"\s*\(\s*\"", sources[path]) else list(sources)
    for name in files:
        code = sources[name]
        for match in re.finditer(r"\b" + re.escape(function) + r"\s*\(", code):
            if FUNCTION.match(code, match.start()):
                continue  # the definition
            start = match.end()
            nesting, i = 1, start
            while i < len(code) and nesting:
                c = code[i]
                if c == '"':
                    i = re.compile(STRING).match(code, i).end()
                    continue
                nesting += {"(": 1, ")": -1}.get(c, 0)
                i += 1
            arguments = split_top_level(code[start:i - 1], ",")
            if index >= len(arguments) or re.match(r"const\s+char\s*\*", arguments[index]):
                continue  # a declaration
            argument = arguments[index]
            where = f"{name}:{code.count(chr(10), 0, match.start()) + 1}"
            text = literal_text(argument)
            if text is not None:
                results.append((text, where))
                continue
            caller = re.fullmatch(r"\w+", argument) and enclosing_parameter(code, match.start(), argument)
            if caller and depth < 4:
                results += call_literals(sources, name, *caller, depth + 1) or [(None, where)]
            else:
                results.append((None, where))
    return results


def source_lines(root):
    """{template: [where]}: a template is a tuple of text pieces and None
    for placeholders."""
    sources = {}
    for path in sorted(root.rglob("*")):
        if path.suffix in (".cpp", ".hpp", ".inl") and path.is_file():
            sources[path] = strip_comments(path.read_text(encoding="utf-8"))
    lines, problems = {}, []
    for path, code in sources.items():
        for match in re.finditer(r"\berr\(\)\s*<<", code):
            end = statement_end(code, match.start())
            pieces = split_top_level(code[match.start():end], "<<")[1:]
            where = f"{path}:{code.count(chr(10), 0, match.start()) + 1}"
            # Each variant: the pieces so far and where the line is written
            # (the call that passes a prefix, when one does).
            variants = [([], where)]
            for piece in pieces:
                if piece == "std::endl":
                    for variant, place in variants:
                        lines.setdefault(tuple(variant), []).append(place)
                    variants = [([], where)]
                    continue
                if piece in MANIPULATORS:
                    continue
                text = literal_text(piece)
                if text is not None:
                    variants = [(variant + [text], place) for variant, place in variants]
                    continue
                parameter = re.fullmatch(r"\w+", piece) and enclosing_parameter(code, match.start(), piece)
                calls = call_literals(sources, path, *parameter) if parameter else []
                if calls:
                    variants = [(variant + [text], call) for variant, _ in variants for text, call in calls]
                else:
                    variants = [(variant + [None], place) for variant, place in variants]
            if any(any(p is not None for p in variant) for variant, _ in variants):
                problems.append(f"{where}: a line without std::endl: {render(variants[0][0])}")
    return lines, problems


def render(template):
    return "".join("<>" if piece is None else piece for piece in template)


def pattern(template):
    return re.compile("".join(".+" if piece is None else re.escape(piece) for piece in template))


def catalogue_lines(guide):
    """[(line number, line)] of the catalogue's first-column code spans."""
    lines, inside = [], False
    for number, text in enumerate(guide.read_text(encoding="utf-8").splitlines(), 1):
        if text.startswith("#"):
            inside = text.strip() == "### The lines you can meet" or (inside and text.startswith("####"))
            continue
        if not inside or not text.startswith("|") or re.fullmatch(r"[|\s:-]+", text):
            continue
        first = text.split("|")[1]
        if first.strip() == "Line":
            continue
        lines += [(number, span) for span in re.findall(r"`([^`]+)`", first)]
    return lines


def main():
    root = pathlib.Path(sys.argv[1])
    guide = root / "docs" / "EMBEDDING.md"
    written, problems = source_lines(root / "src")
    documented = catalogue_lines(guide)
    if not documented:
        problems.append(f"{guide}: no catalogue found under \"### The lines you can meet\"")
    for template, places in sorted(written.items(), key=lambda item: item[1][0]):
        if not any(pattern(template).fullmatch(line) for _, line in documented):
            problems.append(f"{places[0]}: written but not in the catalogue of {guide.name}: {render(template)}")
    for number, line in documented:
        if not any(pattern(template).fullmatch(line) for template in written):
            problems.append(f"{guide}:{number}: in the catalogue but written nowhere in src/: {line}")
    for problem in problems:
        print(problem)
    print(f"{len(written)} lines written in src/, {len(documented)} in the catalogue, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
