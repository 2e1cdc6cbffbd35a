#!/usr/bin/env python3
"""The web build in a real browser: headless Chromium with a phone's screen
(390 x 844 CSS pixels at a pixel ratio of 3) and touch, against the stand-in
game server serving the page from its own origin.

  1. the page opens its sound, silent under the phone's autoplay rule until the first tap; a guest
     plays: "play as guest", the tutorial's two purchases, a merge; the server must hold the guest's
     save with the merged car; the idle board asks for few frame callbacks; the battery saver caps the
     frames; no save's body reaches the console;
  2. the page hidden for more than a minute is silent, and shown again it pays the time away; a save
     that failed offline goes as soon as the page is online again;
  3. a reload logs the guest in by itself (no second guest account);
  4. a new player types an e-mail and a password on the sign-up form through
     the page's hidden input (the phone keyboard's path) and registers; the
     server must know exactly that e-mail and password, and neither the
     page's console nor the server's log may show the password;
  5. a letter typed from outside the cut-down fonts brings the whole font, and the field draws it;
     a link naming a game server the build does not allow starts no game;
  6. a download that fails says so and offers to try again; a phone on its side shows a hint to turn it;
  7. the page is installable; installed, it opens standalone and, once played, opens with the network off
     and plays on the device's save, whose saves reach the server when the network is back; a newer build
     replaces its cache.

  tests/web/smoke_test.py --server build/debug/backend/mergeroad-server --web-root build/web [--screenshots DIR]
"""
import argparse
import json
import os
import re
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def query(db, sql, *args):
    with sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=10) as c:
        return c.execute(sql, args).fetchall()


def wait_until(what, check, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"waited {seconds} s for {what}")


AUDIO = "(Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : '')"
HIDDEN_SECONDS = 70  # more than the minute after which the game welcomes a player back


def newest_save(db, account=None):
    """The newest save the server holds (of one account's id, or of any)."""
    where = "WHERE s.account_id = ?" if account is not None else ""
    rows = query(db, f"SELECT s.data FROM saves s {where} ORDER BY s.id DESC LIMIT 1",
                 *([account] if account is not None else []))
    return json.loads(rows[0][0]) if rows else {}


def save_count(db, account=None):
    if account is None:
        return query(db, "SELECT count(*) FROM saves")[0][0]
    return query(db, "SELECT count(*) FROM saves WHERE account_id = ?", account)[0][0]


def open_game(page, url):
    page.call("Page.navigate", url=url)
    page.wait_for("window.Module && Module.calledRun", 60, "the game to start")


def focused_input_type(page):
    return page.evaluate("document.activeElement && document.activeElement.id === 'text' ? "
                         "document.activeElement.type : ''")


def guest_session(browser, url, db, shots):
    page = browser.new_page()
    open_game(page, url)
    page.find("btnPlayAsGuest")
    silent = [t for t in page.console() if "playing without sound" in t]
    assert not silent, f"the page opened no sound: {silent}"
    assert page.evaluate(AUDIO) == "suspended", f"the sound is {page.evaluate(AUDIO)!r} before any touch"
    if shots:
        time.sleep(0.5)
        page.screenshot(os.path.join(shots, "web-login.png"))
    page.tap("btnPlayAsGuest")
    page.wait_for(f"{AUDIO} === 'running'", 10, "the sound to start on the first tap")
    for _ in range(3):
        page.tap("btnTutorialNext")
    page.tap("TutorialPurchaseCar")
    page.drag("CarInSlotPrefab1", "StartPoint")
    page.tap("TutorialPurchaseCar")
    time.sleep(1.3)
    page.drag("CarInSlotPrefab2", "CarInSlotPrefab1")

    def merged_save():
        rows = query(db, "SELECT s.data FROM saves s JOIN accounts a ON a.id = s.account_id WHERE a.guest = 1 "
                         "ORDER BY s.id DESC LIMIT 1")
        return rows and json.loads(rows[0][0]).get("listCarInSlotID", [0])[0] == 2

    wait_until("the server to hold the guest's save with the merged car", merged_save)
    saves = query(db, "SELECT count(*) FROM saves")[0][0]
    print(f"guest: the server holds {saves} saves, the newest with the level-2 car")
    page.tap("tapToContinue")  # the new car's screen
    page.tap("btnTutorialNext")  # the tutorial's last words
    time.sleep(1)
    if shots:
        page.screenshot(os.path.join(shots, "web-board.png"))
    # Nothing moves on a board without cars on the road: the loop sleeps, and wakes for the drag.
    rate = idle_callbacks(page)
    assert rate < 10, f"{rate:.0f} frame callbacks a second on an idle board"
    print(f"idle board: {rate:.1f} frame callbacks a second")
    page.drag("CarInSlotPrefab1", "StartPoint")  # the merged car earns on the road

    time_away(page, db)
    back_online(page, db)
    battery_saver(page)
    bodies = [t for t in page.console() if "listCarInSlotID" in t]
    assert not bodies, f"a save's body reached the page's console: {bodies[:1]}"

    # Reload once the saved data is in IndexedDB: the game must log in by itself.
    page.wait_for("!Module.mrSyncPending()", 10, "the data folder to reach IndexedDB")
    page.evaluate("window.beforeReload = true")
    page.call("Page.reload")
    page.wait_for("!window.beforeReload && window.Module && Module.calledRun", 60, "the game to start again")
    page.find("ButtonPurchaseCar", 30)
    assert page.evaluate("Module.ccall('mr_find', 'string', ['string'], ['btnPlayAsGuest'])") == "", \
        "the sign-in form is still up after the reload"
    guests = query(db, "SELECT count(*) FROM accounts WHERE guest = 1")[0][0]
    assert guests == 1, f"{guests} guest accounts: the reload did not reuse the stored login"
    print("reload: logged in by itself as the same guest")


def time_away(page, db):
    """A page hidden for more than a minute goes silent, and on its return the
    time away is paid from the server's time, before any tick moves the stamp."""
    page.set_hidden(True)
    page.wait_for(f"{AUDIO} === 'suspended'", 10, "the sound to stop in the hidden page")
    gold_before = newest_save(db)["totalGold"]
    mark = len(page.console())
    hidden_at = time.time()
    time.sleep(HIDDEN_SECONDS)
    page.set_hidden(False)
    away = time.time() - hidden_at
    page.wait_for(f"{AUDIO} === 'running'", 10, "the sound to come back with the page")

    def settled():
        lines = page.console()[mark:]
        paid = [t for t in lines if t.startswith("Total Gold get from offline: ")]
        differences = [int(m.group(1)) for t in lines for m in [re.match(r"Difference: (-?\d+)", t)] if m]
        return paid and differences and (differences[-1], int(float(paid[-1].rsplit(" ", 1)[1])))

    difference, gold = wait_until("the time away to be settled", settled)
    assert away - 8 <= difference <= away + 2, f"hidden {away:.0f} s, settled {difference} s"
    # Every second away earns the road's whole rate.
    assert gold > 0 and gold % difference == 0, f"{gold} gold for {difference} s away"
    page.find("DialogGoldOffline", 10)
    wait_until("the server to hold the gold paid for the time away",
               lambda: newest_save(db)["totalGold"] >= gold_before + gold)
    print(f"time away: hidden {away:.0f} s, silent meanwhile, {gold} gold paid for {difference} s")


def back_online(page, db):
    """A save that failed on a lost network goes as soon as the page is online
    again, not at the end of its back-off."""
    page.set_offline(True)
    backoff = 0
    deadline = time.time() + 60
    mark = len(page.console())
    while backoff < 16 and time.time() < deadline:
        tries = [int(m.group(1)) for t in page.console()[mark:] for m in [re.search(r"trying again in (\d+) s", t)] if m]
        backoff = max(tries, default=0)
        time.sleep(0.2)
    assert backoff >= 16, "no save waited for the network"
    saves = save_count(db)
    page.set_offline(False)
    wait_until("the waiting save to reach the server", lambda: save_count(db) > saves, backoff / 2)
    print(f"online: the save waiting out a {backoff} s back-off went at once")


def battery_saver(page):
    """The battery saver holds the page to 30 frames a second."""
    page.wait_for("Module.ccall('mr_find', 'string', ['string'], ['DialogGoldOffline']) === ''", 10,
                  "the welcome back to close itself")
    page.tap("btnSettings")
    page.tap("toggleBatterySaver")
    frames, at = page.evaluate("Module.ccall('mr_frames', 'number', [], [])"), time.time()
    time.sleep(3)
    rate = (page.evaluate("Module.ccall('mr_frames', 'number', [], [])") - frames) / (time.time() - at)
    page.tap("toggleBatterySaver")
    page.tap("btnClose")
    assert 5 < rate <= 31, f"{rate:.0f} frames a second with the battery saver on"
    print(f"battery saver: {rate:.0f} frames a second")


def honest_loading(browser, url):
    """A file that cannot be downloaded stops the bar short of full, says so
    and offers to try again; trying again once it can be had starts the game."""
    page = browser.new_page()
    page.call("Network.setBlockedURLs", urls=["*.wasm"])
    page.call("Page.navigate", url=url)
    page.wait_for("document.getElementById('retry') && !document.getElementById('retry').hidden", 30,
                  "the retry control")
    status = page.evaluate("document.getElementById('status').textContent")
    assert "could not be downloaded" in status, status
    filled = page.evaluate("parseFloat(document.getElementById('fill').style.width) || 0")
    assert filled < 90, f"the bar shows {filled:.0f} % with the game's code missing"
    page.call("Network.setBlockedURLs", urls=[])
    page.evaluate("document.getElementById('retry').click()")
    page.wait_for("window.Module && Module.calledRun", 60, "the game to start after trying again")
    page.find("btnPlayAsGuest")
    print(f"loading: a failed download stops the bar at {filled:.0f} %, says so, and trying again starts the game")


def installed_offline(browser, url, db, web_root, shots):
    """The page is installable (manifest, icons, worker) and installed opens in
    a window of its own (standalone); a newer build replaces its cache; once a
    guest played on it, it opens with the network off, and logs in when the
    network is back."""
    browsing = browser.new_page(own_storage=False)
    open_game(browsing, url)
    browsing.wait_for("navigator.serviceWorker.controller !== null", 30, "the service worker to take the page")
    errors = browsing.call("Page.getInstallabilityErrors")["installabilityErrors"]
    assert errors == [], f"not installable: {errors}"
    start = browsing.call("Page.getAppManifest")["manifest"]["startUrl"]
    page = browser.install(browsing)
    browser.call("Target.closeTarget", targetId=browsing.target)  # installing moves the game into its own window
    page.wait_for("window.Module && Module.calledRun", 60, "the installed game to start")
    opened = page.evaluate("[location.href, matchMedia('(display-mode: standalone)').matches]")
    assert opened == [start, True], f"the installed app opened {opened}, not {start} standalone"
    caches = page.evaluate("caches.keys()")
    assert len([c for c in caches if c.startswith("mergeroad-")]) == 1, f"caches {caches}"
    page.tap("btnPlayAsGuest")
    for _ in range(3):
        page.tap("btnTutorialNext")
    page.tap("TutorialPurchaseCar")  # a game played on this device
    # The newest guest is this page's (the other pages' games go on saving meanwhile).
    guest = query(db, "SELECT id FROM accounts WHERE guest = 1 ORDER BY id DESC LIMIT 1")[0][0]
    wait_until("the server to hold the bought car",
               lambda: newest_save(db, guest).get("listCarInSlotID", [0])[0] == 1)
    # A newer build on the server: its worker takes over and the older build's cache goes. (Before the
    # network goes off: Chromium's check for a newer worker started under DevTools' offline emulation was
    # seen never to end, and to hold back every later one.)
    worker = os.path.join(web_root, "sw.js")
    with open(worker, encoding="utf-8") as f:
        text, found = re.subn(r"/\*build\*/.*?/\*build\*/", "/*build*/'0000000000000000'/*build*/", f.read())
    assert found == 1, "sw.js names no build"
    with open(worker, "w", encoding="utf-8") as f:
        f.write(text)
    page.evaluate("window.beforeReload = true")
    page.call("Page.reload")
    page.wait_for("!window.beforeReload && window.Module && Module.calledRun", 60, "the game to start again")
    page.wait_for("caches.keys().then(k => JSON.stringify(k.filter(n => n.startsWith('mergeroad-'))) === "
                  "'[\"mergeroad-0000000000000000\"]')", 30, "the newer build's cache to replace the older one")
    page.find("CarInSlotPrefab1", 30)  # logged in again by itself, the board on the device
    if shots:
        time.sleep(2)
        page.screenshot(os.path.join(shots, "web-installed.png"))
    page.wait_for("!Module.mrSyncPending()", 10, "the data folder to reach IndexedDB")
    page.set_offline(True)
    page.evaluate("window.beforeReload = true")
    page.call("Page.reload")
    page.wait_for("!window.beforeReload && window.Module && Module.calledRun", 60, "the game to open offline")
    # The login cannot reach the server: it says so, offers to try again, and to play on the device's save.
    page.find("btnRetry", 30)

    def on_the_board():
        # The failed state goes for a moment at each retry of the login: a tap then may miss it.
        find = "Module.ccall('mr_find', 'string', ['string'], [{!r}])"
        if page.evaluate(find.format("CarInSlotPrefab1")):
            return True
        button = page.evaluate(find.format("btnPlayOffline"))
        if button:
            page.tap_at(*map(float, button.split(",")))
        return False

    wait_until("the board from the device's save", on_the_board)
    saves = save_count(db, guest)
    page.drag("CarInSlotPrefab1", "StartPoint")  # played without the server
    time.sleep(2)
    assert save_count(db, guest) == saves, "a save reached the server with the network off"
    page.set_offline(False)
    wait_until("the save made offline to reach the server",
               lambda: newest_save(db, guest).get("listCarOnRoadSlotNumber"), 30)

    print("installed: no installability errors; the app opens standalone at its start address, with the network off "
          "too, and plays on the device's save, whose saves reach the server once it is back; a newer build's cache "
          "replaces the older one")


def landscape(browser, url):
    """A phone on its side: a hint to turn it, over a game that still plays."""
    page = browser.new_page(width=844, height=390)
    open_game(page, url)
    page.find("btnOpenSignUp")
    assert page.evaluate("getComputedStyle(document.getElementById('turn')).display") != "none", "no hint to turn"
    page.tap("btnOpenSignUp")
    page.find("btnRegister")
    portrait = browser.new_page()
    open_game(portrait, url)
    portrait.find("btnOpenSignUp")
    assert portrait.evaluate("getComputedStyle(document.getElementById('turn')).display") == "none"
    print("landscape: the hint to turn shows over a game that plays")


CALLBACKS = "Module.ccall('mr_callbacks', 'number', [], [])"


def idle_callbacks(page, seconds=3):
    """Frame callbacks a second while nobody touches the page."""
    first, at = page.evaluate(CALLBACKS), time.time()
    time.sleep(seconds)
    return (page.evaluate(CALLBACKS) - first) / (time.time() - at)


def typed_glyph(browser, url, web_root):
    """The page's fonts hold the game's own characters: a letter typed from
    outside them makes the page fetch the whole font, with which the field
    draws it. The whole fonts are away from the server at first, so that the
    field is seen with the replacement marks, then with the letters."""
    page = browser.new_page()
    open_game(page, url)
    page.tap("btnOpenSignUp")
    page.tap("inputEmail")
    page.wait_for("document.activeElement.type === 'email'", 10, "the hidden e-mail input")
    whole = "performance.getEntriesByType('resource').filter(e => /DejaVuSans/.test(e.name)).length"
    assert page.evaluate(whole) == 0, "a whole font came before any text needed it"
    aside = os.path.join(os.path.dirname(web_root), "fonts-aside")
    os.makedirs(aside, exist_ok=True)
    fonts = [f for f in os.listdir(web_root) if f.startswith("DejaVuSans")]
    for f in fonts:
        os.rename(os.path.join(web_root, f), os.path.join(aside, f))
    mark = len(page.console())
    page.type_text("\u0436\u0443\u043a@example.org")  # "жук": Cyrillic, outside Latin-1
    wait_until("the page to ask for the whole font in vain",
               lambda: [t for t in page.console()[mark:] if "could not be fetched" in t])
    x, y = page.find("inputEmail")
    field = (0, y - 20, 390, 40)
    time.sleep(0.5)
    marks = page.shot(*field)
    for f in fonts:
        os.rename(os.path.join(aside, f), os.path.join(web_root, f))
    page.tap("inputPassword")  # the e-mail field drawn anew, without its caret: the font is asked for again
    page.wait_for(f"{whole} >= 2", 30, "the whole font to arrive")
    page.tap("inputEmail")  # the same text as before, caret and all
    wait_until("the field to draw the letters with the whole font", lambda: page.shot(*field) != marks, 10)
    time.sleep(0.5)
    drawn = page.shot(*field)
    assert page.shot(*field) == drawn, "the field keeps changing"
    print("fonts: typed Cyrillic letters show as marks until the whole font comes, then as letters")


def foreign_server(browser, url):
    """A link that names a server the build does not allow starts no game."""
    page = browser.new_page()
    page.call("Page.navigate", url=url + "?server=https://elsewhere.example.org/")
    status = page.wait_for("document.readyState === 'complete' && document.getElementById('status').textContent", 30)
    assert "does not play against https://elsewhere.example.org/" in status, status
    time.sleep(0.5)
    assert not page.evaluate("!!window.Module && !!Module.calledRun"), "the game started against another server"
    print("a foreign ?server= is refused")


def typing_session(browser, url, db, base):
    email, password = "web.player@example.org", "Keyboard-pass 7"
    page = browser.new_page()
    open_game(page, url)
    page.tap("btnOpenSignUp")
    # The sign-up form's fields in the page's form, as a password manager expects them.
    for field, kind, autocomplete, text in (("inputEmail", "email", "username", email),
                                            ("inputPassword", "password", "new-password", password),
                                            ("inputConfirmPassword", "password", "new-password", password)):
        page.tap(field)
        page.wait_for(f"document.activeElement.type === '{kind}' && document.activeElement.autocomplete === "
                      f"'{autocomplete}' && document.activeElement.form && document.activeElement.form.id === "
                      "'fields'", 10, f"the hidden {kind} input on {field}")
        page.type_text(text)
        time.sleep(0.2)
    page.tap("btnRegister")
    rows = wait_until("the account to be registered",
                      lambda: query(db, "SELECT email FROM accounts WHERE guest = 0"))
    assert rows == [(email,)], f"registered {rows}, typed {email}"
    request = urllib.request.Request(base + "api/login", json.dumps({"email": email, "password": password}).encode(),
                                     {"Content-Type": "application/json"})
    answer = json.loads(urllib.request.urlopen(request, timeout=30).read())
    assert "token" in json.dumps(answer), f"the typed password does not log in: {answer}"
    leaked = [t for t in page.console() if password in t]
    assert not leaked, f"the password reached the page's console: {leaked}"
    print("typing: the e-mail and password typed through the hidden input registered the account")
    return password


def served_coding(base, web_root):
    """The packed build's Brotli copies are what a browser reading Brotli gets
    (a copy that reads as older than its file is never served)."""
    page = os.path.join(web_root, "mergeroad.html")
    with open(page, encoding="utf-8") as f:
        files = json.loads(re.search(r"/\*files\*/(.*?)/\*files\*/", f.read(), re.S).group(1))
    for name in ["mergeroad.html", "sw.js"] + [f["name"] for f in files.values()]:
        for accepted, coding in (("gzip, deflate, br, zstd", "br"), ("gzip, deflate", "gzip")):
            request = urllib.request.Request(base + name, headers={"Accept-Encoding": accepted})
            with urllib.request.urlopen(request, timeout=30) as answer:
                sent = answer.headers.get("Content-Encoding")
            assert sent == coding, f"{name} went out as {sent!r} to a browser taking {accepted!r}"
    print("coding: every packed file goes out as Brotli, or gzip where Brotli is not taken")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web-root", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="mergeroad-web-") as tmp:
        web_root = os.path.join(tmp, "web")  # a copy: a test puts a newer build in it
        shutil.copytree(args.web_root, web_root)
        db = os.path.join(tmp, "server.db")
        port = free_port()
        log_path = os.path.join(tmp, "server.log")
        with open(log_path, "w") as log:
            server = subprocess.Popen([args.server, "--listen", f"127.0.0.1:{port}", "--db", db, "--web-root",
                                       web_root], stdout=log, stderr=subprocess.STDOUT)
        base = f"http://127.0.0.1:{port}/"
        browser = None
        try:
            wait_until("the server to answer", lambda: _answers(base + "mergeroad.html"), 20)
            served_coding(base, web_root)
            browser = Browser(args.chromium)
            guest_session(browser, base + "mergeroad.html", db, args.screenshots)
            password = typing_session(browser, base + "mergeroad.html", db, base)
            typed_glyph(browser, base + "mergeroad.html", web_root)
            foreign_server(browser, base + "mergeroad.html")
            honest_loading(browser, base + "mergeroad.html")
            landscape(browser, base + "mergeroad.html")
            installed_offline(browser, base + "mergeroad.html", db, web_root, args.screenshots)
        finally:
            if browser:
                browser.close()
            server.terminate()
            server.wait(timeout=10)
        with open(log_path) as f:
            assert password not in f.read(), "the password reached the server's log"
    print("web smoke test passed")


def _answers(url):
    try:
        return urllib.request.urlopen(url, timeout=2).status == 200
    except OSError:
        return False


if __name__ == "__main__":
    main()
