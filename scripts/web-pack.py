#!/usr/bin/env python3
"""Names the web build's big files by their content and tells the page their
names and sizes, so that a browser may keep them for good (a new build has
new names) and the page's bar can count every byte. Adds what an installed
game needs: the manifest, the icons (drawn by the game: mergeroad
--write-icons), a favicon, and the service worker with this build's files.
The whole fonts are named by content too, for the page to fetch when a text
needs a glyph the cut-down ones lack. Last, every html, js, wasm, data and ttf file gets its .br and .gz copy, which the
server sends to browsers that read that coding.

  scripts/web-pack.py build/web app/web ICONS_FOLDER
"""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

FILES = {"js": "mergeroad.js", "wasm": "mergeroad.wasm", "data": "mergeroad.data"}
# The whole fonts, fetched only when a text needs a glyph the cut-down ones in the .data lack.
FONTS = {"regular": "DejaVuSans.ttf", "bold": "DejaVuSans-Bold.ttf"}
ICONS = ["icon-48.png", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]


def fill(text, marker, value, where, comment=("/*", "*/")):
    """The value put between the two /*marker*/ (or <!--marker-->) comments of a file."""
    tag = comment[0] + marker + comment[1]
    text, found = re.subn(re.escape(tag) + ".*?" + re.escape(tag), lambda _: tag + value + tag, text, count=1,
                          flags=re.S)
    if found != 1:
        sys.exit(f"{where} has no place for {marker}")
    return text


def by_content(folder, name):
    """Renames the file to carry its content's hash: its new name and size."""
    path = os.path.join(folder, name)
    with open(path, "rb") as f:
        data = f.read()
    stem, ext = os.path.splitext(name)
    hashed = f"{stem}.{hashlib.sha256(data).hexdigest()[:16]}{ext}"
    os.replace(path, os.path.join(folder, hashed))
    return {"name": hashed, "bytes": len(data)}


def favicon(png):
    """An .ico holding one PNG picture, as browsers read it."""
    width, height = struct.unpack(">II", png[16:24])
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + png


def main():
    folder, sources, icons = sys.argv[1:4]
    listed = {key: by_content(folder, name) for key, name in FILES.items()}
    fonts = {key: by_content(folder, name) for key, name in FONTS.items()}
    for icon in ICONS:
        shutil.copy(os.path.join(icons, icon), folder)
    with open(os.path.join(icons, "icon-48.png"), "rb") as f:
        ico = favicon(f.read())
    with open(os.path.join(folder, "favicon.ico"), "wb") as f:
        f.write(ico)
    shutil.copy(os.path.join(sources, "manifest.webmanifest"), folder)

    page = os.path.join(folder, "mergeroad.html")
    with open(page, encoding="utf-8") as f:
        html = fill(f.read(), "files", json.dumps(listed), page)
    html = fill(html, "fonts", json.dumps(fonts), page)
    # As the page's own fetch() asks for them (same origin, no credentials beyond it), so that it takes these.
    preload = "".join(f'<link rel="preload" href="{f["name"]}" as="fetch" crossorigin>' for f in listed.values())
    html = fill(html, "preload", preload, page, ("<!--", "-->"))
    with open(page, "w", encoding="utf-8") as f:
        f.write(html)

    # The worker names the whole build: a new page or icon is a new cache too.
    shell = ["mergeroad.html", "manifest.webmanifest", "favicon.ico"] + ICONS + [f["name"] for f in listed.values()]
    digest = hashlib.sha256()
    for name in shell:
        with open(os.path.join(folder, name), "rb") as f:
            digest.update(f.read())
    for font in fonts.values():
        digest.update(font["name"].encode())
    with open(os.path.join(sources, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = fill(worker, "shell", json.dumps(shell), "sw.js")
    worker = fill(worker, "build", json.dumps(digest.hexdigest()[:16]), "sw.js")
    worker = fill(worker, "later", json.dumps([f["name"] for f in fonts.values()]), "sw.js")
    with open(os.path.join(folder, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)

    compress(folder)


def compress(folder):
    """FILE.br and FILE.gz beside each file that shrinks: made once here at the
    strongest settings, so the server never compresses while it answers."""
    for name in sorted(os.listdir(folder)):
        if os.path.splitext(name)[1] not in (".html", ".js", ".wasm", ".data", ".ttf"):
            continue
        path = os.path.join(folder, name)
        subprocess.run(["brotli", "-q", "11", "-k", "-f", path], check=True)
        subprocess.run(["gzip", "-9", "-k", "-n", "-f", path], check=True)
        # The server sends a copy only when it is no older than its file; brotli
        # keeps the file's time in whole seconds only, which reads as older.
        made = os.stat(path)
        for copy in (path + ".br", path + ".gz"):
            os.utime(copy, ns=(made.st_atime_ns, made.st_mtime_ns))


if __name__ == "__main__":
    main()
