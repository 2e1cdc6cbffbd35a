#!/usr/bin/env python3
"""The Debian packages as a user gets them: both installed with dpkg into a
fresh root folder (its own dpkg database), then run from there.

  1. dpkg installs both; every file the desktop and systemd look for is where they look, and
     /etc/mergeroad/server.json is a conffile that a reinstall keeps as the operator changed it;
  2. the icons: each PNG has the size its folder names, and the SVG, drawn by librsvg, shows the
     same picture as the 256 px PNG;
  3. the installed game runs headless: a guest plays on its embedded server, a screenshot is written;
  4. the installed server, started with its unit's own command line (the installed settings file),
     on a fresh database: one guest registers, logs in, saves, and the save loads back; it stops on
     SIGTERM; the database is 0600;
  5. removed, the server's package leaves its settings; purged, it takes them.

  tests/package/installed_test.py build/package/mergeroad_*.deb build/package/mergeroad-server_*.deb
"""
import json
import os
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET
import zlib

passed = 0
failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print(f"ok   {name}")
    else:
        failed += 1
        print(f"FAIL {name}" + (f": {detail}" if detail else ""))


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def png_size(path):
    data = open(path, "rb").read(24)
    return struct.unpack(">II", data[16:24]) if data[:8] == b"\x89PNG\r\n\x1a\n" else None


def png_pixels(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, (path, header)
    bpp = 4 if colour == 6 else 3
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        rows.append(line if bpp == 4 else bytearray(sum(([*line[i:i + 3], 255] for i in range(0, stride, 3)), [])))
    return width, height, rows


def picture_difference(a, b):
    """Mean difference of the two pictures' colours over white, 0 to 255."""
    (w, h, ra), (_, _, rb) = a, b
    total = 0
    for y in range(h):
        for x in range(w):
            pa, pb = ra[y][4 * x:4 * x + 4], rb[y][4 * x:4 * x + 4]
            for ch in range(3):
                over_a = pa[ch] * pa[3] / 255 + 255 * (1 - pa[3] / 255)
                over_b = pb[ch] * pb[3] / 255 + 255 * (1 - pb[3] / 255)
                total += abs(over_a - over_b)
    return total / (w * h * 3)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def call(base, method, path, body=None, token=None):
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(base + path, data=data, headers=headers, method=method)
    with urllib.request.urlopen(req, timeout=30) as answer:
        return json.loads(answer.read())


def install(root, debs):
    """A fresh dpkg database in `root`, and both packages installed into it (their library
    dependencies are the host's: the root holds only these two packages)."""
    for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for f in ("var/lib/dpkg/status", "var/lib/dpkg/available"):
        open(os.path.join(root, f), "w").close()
    return run(["dpkg", "--root=" + root, "--force-depends", "--force-not-root", "-i", *debs],
               stdin=subprocess.DEVNULL)


def test_files(root, debs):
    at = lambda p: os.path.join(root, p.lstrip("/"))  # noqa: E731
    for f in ["/usr/bin/mergeroad", "/usr/bin/mergeroad-server", "/usr/share/applications/org.mergeroad.MergeRoad.desktop",
              "/usr/share/metainfo/org.mergeroad.MergeRoad.metainfo.xml", "/lib/systemd/system/mergeroad-server.service",
              "/etc/mergeroad/server.json", "/usr/share/man/man6/mergeroad.6.gz",
              "/usr/share/man/man8/mergeroad-server.8.gz", "/usr/share/doc/mergeroad/copyright",
              "/usr/share/doc/mergeroad-server/changelog.Debian.gz"]:
        check(f"installed {f}", os.path.isfile(at(f)))
    conffiles = run(["dpkg-query", "--root=" + root, "-W", "-f=${Conffiles}", "mergeroad-server"]).stdout
    check("server.json is a conffile", "/etc/mergeroad/server.json" in conffiles, conffiles)
    # The operator's change survives a reinstall of the same package.
    with open(at("/etc/mergeroad/server.json"), "a") as f:
        f.write("// changed here\n")
    again = install(root, [d for d in debs if "mergeroad-server_" in d])
    kept = open(at("/etc/mergeroad/server.json")).read().endswith("// changed here\n")
    check("a reinstall keeps the changed settings", again.returncode == 0 and kept, again.stdout[-500:])

    icons = at("/usr/share/icons/hicolor")
    for size in (64, 128, 256, 512):
        path = f"{icons}/{size}x{size}/apps/mergeroad.png"
        ok = os.path.isfile(path) and png_size(path) == (size, size)
        check(f"icon {size}x{size}", ok)
    svg = f"{icons}/scalable/apps/mergeroad.svg"
    try:
        ET.parse(svg)
        with tempfile.TemporaryDirectory() as tmp:
            drawn = os.path.join(tmp, "svg.png")
            r = run(["rsvg-convert", "-w", "256", "-h", "256", "-o", drawn, svg])
            diff = picture_difference(png_pixels(drawn), png_pixels(f"{icons}/256x256/apps/mergeroad.png"))
            check("the SVG icon draws the PNG's picture", r.returncode == 0 and diff < 6, f"mean difference {diff:.1f}")
    except ET.ParseError as e:
        check("the SVG icon is XML", False, str(e))


def test_game(root, tmp):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", HOME=tmp)
    data, shot = os.path.join(tmp, "game"), os.path.join(tmp, "shot.png")
    r = run([os.path.join(root, "usr/bin/mergeroad"), "--headless", "--data-dir", data, "--seed", "7",
             "--do", "press btnPlayAsGuest; wait 2", "--screenshot", shot], env=env, timeout=120)
    check("the installed game runs headless as a guest", r.returncode == 0 and "Gold:" in r.stdout, r.stdout[-800:])
    check("its embedded server keeps the guest", os.path.isfile(os.path.join(data, "mergeroad-server.db")))
    check("its screenshot is 450 x 800", os.path.isfile(shot) and png_size(shot) == (450, 800))


def unit_command(root, overrides):
    """The unit's ExecStart as systemd expands it, with `overrides` of its Environment= (as a
    drop-in sets them), the installed files' paths taken into the root."""
    env, command = {}, None
    for line in open(os.path.join(root, "lib/systemd/system/mergeroad-server.service")):
        key, _, value = line.strip().partition("=")
        if key == "Environment":
            name, _, val = value.partition("=")
            env[name] = val
        elif key == "ExecStart":
            command = value
    env.update(overrides)
    words = []
    for word in command.split():
        if word.startswith("${") and word.endswith("}"):
            words.append(env[word[2:-1]])  # one word, whatever it holds
        elif word.startswith("$"):
            words.extend(env[word[1:]].split())  # split on spaces; nothing when empty
        else:
            words.append(os.path.join(root, word[1:]) if word.startswith(("/usr/", "/etc/")) else word)
    return words


def test_server(root, tmp):
    port = free_port()
    db = os.path.join(tmp, "server", "mergeroad-server.db")
    os.makedirs(os.path.dirname(db))
    log = open(os.path.join(tmp, "server.log"), "w+")
    # The service's own command line, on a free port and with its state directory in `tmp`.
    command = unit_command(root, {"MERGEROAD_LISTEN": f"127.0.0.1:{port}", "MERGEROAD_DB": db})
    server = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
    base = f"http://127.0.0.1:{port}/"
    try:
        for _ in range(100):
            try:
                with urllib.request.urlopen(base + "healthz", timeout=2) as answer:
                    if answer.status == 200:
                        break
            except OSError:
                time.sleep(0.1)
        guest = call(base, "GET", "api/guestregister")["success"]["user"]
        token = call(base, "POST", "api/login", {"email": guest["email"], "password": guest["pass"]})["success"]["token"]
        check("a guest registers and logs in", len(token) == 64)
        game = {"playerEmail": guest["email"], "totalExp": 40, "totalGold": 7000, "totalDEder": 0,
                "lastTimeGetGold": "", "highestCarUnlocked": 2, "listCarInSlotID": [2, 1, 0, 0, 0, 0, 0, 0, 0, 0],
                "listCarOnRoadSlotNumber": [1], "listVIPCar": [], "purchasedCarCount": 3}
        saved = call(base, "POST", "api/savegame", {"data": json.dumps(game), "msg": "Merge Car", "version": 100}, token)
        check("the save is taken", saved.get("success") is True, json.dumps(saved))
        loaded = call(base, "POST", "api/loadgame", {"version": 100}, token)["success"]
        back = json.loads(loaded[0]["data"]) if loaded else {}
        check("the save loads back", back.get("listCarInSlotID") == game["listCarInSlotID"]
              and back.get("totalGold") == game["totalGold"], json.dumps(loaded)[:400])
    except (OSError, KeyError, ValueError) as e:
        check("the installed server answers", False, repr(e))
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            status = server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            status = None
        log.seek(0)
        check("the server stops on SIGTERM", status == 0, log.read()[-800:])
    mode = stat.S_IMODE(os.stat(db).st_mode) if os.path.exists(db) else None
    check("the database is the server's only (0600)", mode == 0o600, oct(mode or 0))


def test_removal(root):
    """Removed, the package leaves the operator's settings; purged, it takes them along."""
    settings = os.path.join(root, "etc/mergeroad/server.json")
    removed = run(["dpkg", "--root=" + root, "--force-not-root", "-r", "mergeroad-server"], stdin=subprocess.DEVNULL)
    check("a removal keeps the settings", removed.returncode == 0 and os.path.isfile(settings)
          and not os.path.exists(os.path.join(root, "usr/bin/mergeroad-server")), removed.stdout[-500:])
    purged = run(["dpkg", "--root=" + root, "--force-not-root", "-P", "mergeroad-server"], stdin=subprocess.DEVNULL)
    check("a purge removes them", purged.returncode == 0 and not os.path.exists(settings), purged.stdout[-500:])


def main():
    debs = [os.path.abspath(d) for d in sys.argv[1:]]
    if len(debs) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="mergeroad-root-") as root, \
            tempfile.TemporaryDirectory(prefix="mergeroad-run-") as tmp:
        r = install(root, debs)
        check("dpkg installs both packages into a fresh root", r.returncode == 0, r.stdout[-1500:])
        if r.returncode == 0:
            test_files(root, debs)
            test_game(root, tmp)
            test_server(root, tmp)
            test_removal(root)
    print(f"package: {passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
