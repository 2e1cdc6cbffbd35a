#!/usr/bin/env python3
"""The web build in a real browser: headless Chromium with a phone's screen
(390 x 844 CSS pixels at a pixel ratio of 3) and touch, against the stand-in
game server serving the page from its own origin.

  1. the page opens its sound; a guest plays: "play as guest", the tutorial's two purchases, a merge;
     the server must hold the guest's save with the merged car;
  2. a reload logs the guest in by itself (no second guest account);
  3. a new player types an e-mail and a password on the sign-up form through
     the page's hidden input (the phone keyboard's path) and registers; the
     server must know exactly that e-mail and password, and neither the
     page's console nor the server's log may show the password;
  4. a link naming a game server the build does not allow starts no game.

  tests/web/smoke_test.py --server build/debug/backend/mergeroad-server --web-root build/web [--screenshots DIR]
"""
import argparse
import json
import os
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
    assert page.evaluate("!!(Module.SDL2 && Module.SDL2.audioContext)"), "no WebAudio context"
    if shots:
        time.sleep(0.5)
        page.screenshot(os.path.join(shots, "web-login.png"))
    page.tap("btnPlayAsGuest")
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
    if shots:
        page.tap("tapToContinue")  # the new car's screen
        page.tap("btnTutorialNext")  # the tutorial's last words
        time.sleep(1)
        page.screenshot(os.path.join(shots, "web-board.png"))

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
    for field, kind, text in (("inputEmail", "email", email), ("inputPassword", "password", password),
                              ("inputConfirmPassword", "password", password)):
        page.tap(field)
        page.wait_for(f"document.activeElement.type === '{kind}' && "
                      "document.activeElement.id === 'text'", 10, f"the hidden {kind} input on {field}")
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web-root", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="mergeroad-web-") as tmp:
        db = os.path.join(tmp, "server.db")
        port = free_port()
        log_path = os.path.join(tmp, "server.log")
        with open(log_path, "w") as log:
            server = subprocess.Popen([args.server, "--listen", f"127.0.0.1:{port}", "--db", db, "--web-root",
                                       args.web_root], stdout=log, stderr=subprocess.STDOUT)
        base = f"http://127.0.0.1:{port}/"
        browser = None
        try:
            wait_until("the server to answer", lambda: _answers(base + "mergeroad.html"), 20)
            browser = Browser(args.chromium)
            guest_session(browser, base + "mergeroad.html", db, args.screenshots)
            password = typing_session(browser, base + "mergeroad.html", db, base)
            foreign_server(browser, base + "mergeroad.html")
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
