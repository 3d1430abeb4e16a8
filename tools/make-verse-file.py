#!/usr/bin/env python3
"""Builds the sample verse file examples/PELLTEXT.DAT from tools/verse-references.txt.

Each reference is looked up in the King James Version with the `bible` program of Debian's
bible-kjv package. Every verse becomes its text wrapped at word boundaries to at most 78
characters, the reference in parentheses closing its last line, and then a line holding "@".
The header gives the signature, NOCLS, colour 14 (yellow) and the number of verses written, so
the count always matches the file. Lines end with CR LF.

    tools/make-verse-file.py            # rewrite examples/PELLTEXT.DAT
    tools/make-verse-file.py --check    # fail when the committed file differs from a fresh one
"""

import argparse
import pathlib
import re
import subprocess
import sys
import textwrap

ROOT = pathlib.Path(__file__).resolve().parent.parent
REFERENCES = ROOT / "tools" / "verse-references.txt"
OUTPUT = ROOT / "examples" / "PELLTEXT.DAT"

SIGNATURE = "PELLIX VERSE FILE 1.0"
CLEAR_SCREEN = "NOCLS"
COLOR = 14
WIDTH = 78
TERMINATOR = "@"
LINE_END = b"\r\n"

REFERENCE_FORM = re.compile(r"^((?:[123] )?[A-Za-z ]+?) (\d+):(\d+)$")
# `bible -f` prints "Abbr3:16 text": an abbreviated book, chapter:verse, a blank, the verse.
BIBLE_LINE = re.compile(r"^(\S*?)(\d+):(\d+) (.+)$")
# A word joiner that textwrap never breaks at, so the reference stays whole on one line.
UNBROKEN_BLANK = "\x00"


def fail(message):
    sys.exit(f"make-verse-file: {message}")


def read_references():
    references = []
    for number, line in enumerate(REFERENCES.read_text(encoding="ascii").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if not REFERENCE_FORM.match(line):
            fail(f"{REFERENCES.name}:{number}: not a reference: {line!r}")
        references.append(line)
    if len(set(references)) != len(references):
        fail(f"{REFERENCES.name} names a verse twice")
    return references


def verse_text(reference):
    book, chapter, verse = REFERENCE_FORM.match(reference).groups()
    query = f"{book.replace(' ', '')}{chapter}:{verse}"
    result = subprocess.run(["bible", "-f", query], capture_output=True, text=True, check=False)
    lines = result.stdout.splitlines()
    if result.returncode != 0 or len(lines) != 1:
        fail(f"bible gave no single verse for {reference}: {result.stderr.strip()!r}")
    found = BIBLE_LINE.match(lines[0])
    # bible quietly gives the chapter's last verse for a verse beyond it: refuse that.
    if not found or found.group(2) != chapter or found.group(3) != verse:
        fail(f"bible answered {lines[0][:30]!r} for {reference}")
    text = " ".join(found.group(4).split())
    if not text.isascii() or not text.isprintable():
        fail(f"{reference} holds characters outside printable ASCII")
    return text


def verse_lines(reference, text):
    closing = f"({reference})".replace(" ", UNBROKEN_BLANK)
    lines = textwrap.wrap(f"{text} {closing}", width=WIDTH, break_long_words=False,
                          break_on_hyphens=False)
    lines = [line.replace(UNBROKEN_BLANK, " ") for line in lines]
    for line in lines:
        if len(line) > WIDTH or line.startswith(TERMINATOR):
            fail(f"{reference} cannot be laid out: {line!r}")
    return lines


def build():
    references = read_references()
    body = []
    for reference in references:
        body += verse_lines(reference, verse_text(reference))
        body.append(TERMINATOR)
    header = [SIGNATURE, CLEAR_SCREEN, str(COLOR), str(len(references))]
    return b"".join(line.encode("ascii") + LINE_END for line in header + body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed file instead of writing it")
    arguments = parser.parse_args()
    contents = build()
    if arguments.check:
        if not OUTPUT.exists() or OUTPUT.read_bytes() != contents:
            fail(f"{OUTPUT.relative_to(ROOT)} is out of date; run tools/make-verse-file.py")
        return
    OUTPUT.parent.mkdir(exist_ok=True)
    OUTPUT.write_bytes(contents)
    print(f"wrote {OUTPUT.relative_to(ROOT)}: {contents.count(LINE_END + b'@')} verses")


if __name__ == "__main__":
    main()
