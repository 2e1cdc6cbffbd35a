#!/usr/bin/python3
"""The page's fonts cut down to the glyphs it draws on its own: Latin-1, the
replacement mark and every character of the game's string literals (escapes
read). A glyph a player types or a server sends outside that set makes the
page fetch the whole font (app/web/main.cpp). Runs on Debian's python3 with
Debian's fonttools (python3-fonttools).

  scripts/web-fonts.py OUT_FOLDER FONT... --sources FOLDER...
"""
import argparse
import os
import re
import sys

from fontTools import subset

LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r"\\(x[0-9A-Fa-f]{1,2}|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[0-7]{1,3}|.)")
SIMPLE = {"n": "\n", "t": "\t", "r": "\r", "0": "\0"}


def literal_text(body):
    """The characters a C++ string literal's body stands for."""
    out = bytearray()
    at = 0
    for m in ESCAPE.finditer(body):
        out += body[at:m.start()].encode()
        e = m.group(1)
        if e[0] == "x":
            out.append(int(e[1:], 16))
        elif e[0] in "uU":
            out += chr(int(e[1:], 16)).encode()
        elif e[0] in "01234567" and len(e) > 1:
            out.append(int(e, 8) & 0xFF)
        else:
            out += SIMPLE.get(e, e).encode()
        at = m.end()
    out += body[at:].encode()
    return out.decode("utf-8", errors="ignore")


def game_characters(folders):
    found = set()
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as f:
                    for m in LITERAL.finditer(f.read()):
                        found.update(c for c in literal_text(m.group(1)) if ord(c) >= 0x20)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("fonts", nargs="+")
    parser.add_argument("--sources", nargs="+", required=True)
    args = parser.parse_args()
    points = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {0xFFFD}
    points |= {ord(c) for c in game_characters(args.sources)}
    options = subset.Options()
    # SDL_ttf here runs without HarfBuzz: it kerns from the old 'kern' table and
    # never reads the OpenType layout tables.
    options.legacy_kern = True
    options.drop_tables += ["MATH", "GSUB", "GPOS", "GDEF", "FFTM"]
    options.layout_features = []
    os.makedirs(args.out, exist_ok=True)
    for path in args.fonts:
        font = subset.load_font(path, options)
        cutter = subset.Subsetter(options)
        cutter.populate(unicodes=sorted(points))
        cutter.subset(font)
        subset.save_font(font, os.path.join(args.out, os.path.basename(path)), options)
    print(f"{len(points)} characters kept in {len(args.fonts)} fonts", file=sys.stderr)


if __name__ == "__main__":
    main()
