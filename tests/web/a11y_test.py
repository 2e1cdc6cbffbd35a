#!/usr/bin/env python3
"""The page for a player who uses a keyboard or a screen reader, in headless
Chromium against the stand-in server: every step below is a key press (Tab,
Enter, Escape) on the page's hidden mirror of the game, never a touch.

  1. the sign-in screen's controls are real buttons; "PLAY AS GUEST" pressed by Enter logs in;
  2. the settings open from the board's mirror: a role="dialog" named by its title, its switches with
     their states; Enter flips the battery saver, Escape closes the dialog;
  3. gold bought with an advert: the polite live region reads the toast that says what came.

  tests/web/a11y_test.py --server build/debug/backend/mergeroad-server --web-root build/web
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
from smoke_test import _answers, free_port, open_game, wait_until  # noqa: E402

KEYS = {"Tab": 9, "Enter": 13, "Escape": 27}


def key(page, name):
    down = {"type": "keyDown", "key": name, "code": name, "windowsVirtualKeyCode": KEYS[name]}
    if name == "Enter":
        down["text"] = "\r"
    page.call("Input.dispatchKeyEvent", **down)
    page.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=name, windowsVirtualKeyCode=KEYS[name])
    time.sleep(0.35)  # the page asks the game four times a second


FOCUSED = "(document.activeElement && document.activeElement.closest('#a11y') ? " \
          "document.activeElement.textContent : '')"


def tab_to(page, label, presses=60):
    """Tab until the mirror's control `label` has the focus."""
    for _ in range(presses):
        if page.evaluate(FOCUSED) == label:
            return
        key(page, "Tab")
    held = page.evaluate("document.getElementById('a11y').innerText")
    raise AssertionError(f"Tab never reached {label!r}; the mirror holds {held!r}")


def mirror_shows(page, what, check, seconds=10):
    try:
        return page.wait_for(f"(function () {{ var m = document.getElementById('a11y'); return m && ({check}); }})()",
                             seconds, what)
    except TimeoutError as e:
        held = page.evaluate("document.getElementById('a11y').innerHTML")
        raise AssertionError(f"{e}; the mirror holds {held}; the page said {page.console()[-8:]}") from None


def session(browser, url):
    page = browser.new_page()
    open_game(page, url)
    page.find("btnPlayAsGuest")
    mirror_shows(page, "the sign-in buttons in the mirror", "m.querySelectorAll('button').length >= 4")
    tab_to(page, "PLAY AS GUEST")
    key(page, "Enter")
    page.find("ButtonPurchaseCar", 30)
    print("keyboard: signed in as a guest with Enter on the mirror's button")

    mirror_shows(page, "the board's controls", "!m.querySelector('[role=dialog]') && m.innerText.includes('SHOP')")
    tab_to(page, "Settings")
    key(page, "Enter")
    title = mirror_shows(page, "the settings dialog in the mirror",
                         "m.querySelector('[role=dialog][aria-labelledby=a11y-title]') && "
                         "document.getElementById('a11y-title').textContent")
    assert title == "SETTINGS", title
    switch = "m.querySelector('[data-name=toggleBatterySaver]')"
    assert page.evaluate(f"document.querySelector('#a11y [data-name=toggleBatterySaver]').getAttribute('role')") \
        == "switch"
    mirror_shows(page, "the battery saver off", f"{switch}.getAttribute('aria-checked') === 'false'")
    tab_to(page, "Battery saver")
    key(page, "Enter")
    mirror_shows(page, "the battery saver on", f"{switch}.getAttribute('aria-checked') === 'true'")
    key(page, "Escape")
    mirror_shows(page, "the dialog closed", "!m.querySelector('[role=dialog]')")
    print("keyboard: the settings' switch pressed by Enter, the dialog closed by Escape")

    live = "document.getElementById('announce')"
    assert page.evaluate(f"{live}.getAttribute('aria-live')") == "polite"
    tab_to(page, "Gold for ad")
    key(page, "Enter")
    mirror_shows(page, "the free gold dialog", "document.getElementById('a11y-title') && "
                 "document.getElementById('a11y-title').textContent === 'FREE GOLD'")
    tab_to(page, page.evaluate("document.querySelector('#a11y [data-name=btnWatchAdActive]').textContent"))
    key(page, "Enter")
    mirror_shows(page, "the advert's close control", "m.querySelector('[data-name=btnAdClose]') !== null", 20)
    tab_to(page, "Ad close")
    key(page, "Enter")
    said = page.wait_for(f"{live}.textContent", 10, "the live region to read the toast")
    assert said.startswith("You've got ") and said.endswith(" Gold"), said
    print(f"screen reader: the live region read {said!r} after gold was bought with an advert")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web-root", required=True)
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="mergeroad-a11y-") as tmp:
        port = free_port()
        with open(os.path.join(tmp, "server.log"), "w") as log:
            server = subprocess.Popen([args.server, "--listen", f"127.0.0.1:{port}", "--db",
                                       os.path.join(tmp, "server.db"), "--web-root", args.web_root],
                                      stdout=log, stderr=subprocess.STDOUT)
        url = f"http://127.0.0.1:{port}/mergeroad.html"
        browser = None
        try:
            wait_until("the server to answer", lambda: _answers(url), 20)
            browser = Browser(args.chromium)
            session(browser, url)
        finally:
            if browser:
                browser.close()
            server.terminate()
            server.wait(timeout=10)
    print("web keyboard and screen reader test passed")


if __name__ == "__main__":
    main()
