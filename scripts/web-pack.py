#!/usr/bin/env python3
"""Names the web build's big files by their content and tells the page their
names and sizes, so that a browser may keep them for good (a new build has
new names) and the page's bar can count every byte.

  scripts/web-pack.py build/web
"""
import hashlib
import json
import os
import re
import sys

FILES = {"js": "mergeroad.js", "wasm": "mergeroad.wasm", "data": "mergeroad.data"}


def fill(text, marker, value, where):
    """The value put between the two /*marker*/ comments of a file."""
    text, found = re.subn(rf"/\*{marker}\*/.*?/\*{marker}\*/", lambda _: f"/*{marker}*/{value}/*{marker}*/", text,
                          count=1, flags=re.S)
    if found != 1:
        sys.exit(f"{where} has no place for {marker}")
    return text


def main():
    folder = sys.argv[1]
    listed = {}
    for key, name in FILES.items():
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        stem, ext = os.path.splitext(name)
        hashed = f"{stem}.{hashlib.sha256(data).hexdigest()[:16]}{ext}"
        os.replace(path, os.path.join(folder, hashed))
        listed[key] = {"name": hashed, "bytes": len(data)}
    page = os.path.join(folder, "mergeroad.html")
    with open(page, encoding="utf-8") as f:
        html = fill(f.read(), "files", json.dumps(listed), page)
    with open(page, "w", encoding="utf-8") as f:
        f.write(html)


if __name__ == "__main__":
    main()
