#!/usr/bin/env python3
"""The mailed links in a real browser: mergeroad-server sends through a real
SMTP server on loopback (aiosmtpd, with STARTTLS on a certificate made here
and a login), and headless Chromium opens what arrives.

  1. a new player registers; the confirmation mail's link, opened in the
     browser, confirms the address, and only then the login goes through;
  2. "forgot password" mails a reset link; the browser opens it at a phone's
     width, the page's own style applies under its Content-Security-Policy,
     the player types the new password twice and submits, and sees the result;
  3. the new password logs in over the API, the old one is refused and the
     session from before is ended; the link opened again is refused;
  4. neither the token nor the new password reaches the server's log.

  tests/web/reset_page_test.py --server build/debug/backend/mergeroad-server [--screenshots DIR]
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cdp import Browser  # noqa: E402
from smoke_test import _answers, free_port, wait_until  # noqa: E402

SMTP_SERVER = os.path.join(HERE, "..", "support", "smtp_server.py")
NEW_PASSWORD = "new horse 42"


def api(base, path, body=None, token=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(base + path, data=data, method="POST" if data else "GET")
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, timeout=30) as answer:
        return json.loads(answer.read())


def mails(folder):
    out = []
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        with open(path) as f:
            out.append(json.load(f))
    return out


def link_in(mail, base):
    found = re.search(re.escape(base) + r"\S+", mail["content"])
    assert found, mail["content"]
    return found.group(0)


def page_text(page):
    return page.evaluate("document.body ? document.body.innerText : ''")


def open_page(page, url, what):
    page.evaluate("window.leftBehind = true")  # the page before is told apart from the new one, also at one URL
    page.call("Page.navigate", url=url)
    page.wait_for("!window.leftBehind && document.readyState === 'complete' && !!document.querySelector('h1')", 30,
                  what)


def desktop(page):
    page.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)


def phone(page):
    page.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True)


def tap_element(page, element_id):
    box = page.evaluate(f"(() => {{ const r = document.getElementById('{element_id}').getBoundingClientRect(); "
                        f"return [r.x + r.width / 2, r.y + r.height / 2]; }})()")
    page.tap_at(*box)


def type_into(page, element_id, text):
    tap_element(page, element_id)
    page.wait_for(f"document.activeElement && document.activeElement.id === '{element_id}'", 10, element_id)
    page.type_text(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="mergeroad-mail-") as tmp:
        cert, key = os.path.join(tmp, "cert.pem"), os.path.join(tmp, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "2", "-subj", "/CN=localhost", "-addext",
                        "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        inbox = os.path.join(tmp, "inbox")
        os.mkdir(inbox)
        smtp = subprocess.Popen(["/usr/bin/python3", SMTP_SERVER, "--dir", inbox, "--tls-cert", cert, "--tls-key", key,
                                 "--user", "mailer", "--password", "mail-secret-7"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        smtp_port = int(smtp.stdout.readline().split()[1])
        with open(os.path.join(tmp, "smtp-password"), "w") as f:
            f.write("mail-secret-7\n")
        port = free_port()
        base = f"http://127.0.0.1:{port}/"
        settings = os.path.join(tmp, "server.json")
        with open(settings, "w") as f:
            json.dump({"smtpURL": f"smtp://localhost:{smtp_port}", "mailFrom": "noreply@example.org",
                       "smtpUser": "mailer", "smtpPasswordFile": "smtp-password", "smtpCAFile": cert,
                       "publicURL": base, "requireEmailVerification": True, "mailRetrySeconds": 1}, f)
        log_path = os.path.join(tmp, "server.log")
        with open(log_path, "w") as log:
            server = subprocess.Popen([args.server, "--listen", f"127.0.0.1:{port}", "--db",
                                       os.path.join(tmp, "server.db"), "--settings", settings],
                                      stdout=log, stderr=subprocess.STDOUT)
        browser = None
        tokens = []
        try:
            wait_until("the server to answer", lambda: _answers(base + "healthz"))
            browser = Browser(args.chromium)
            page = browser.new_page()
            email = "reset.player@example.com"

            # 1. The confirmation link.
            registered = api(base, "api/register", {"name": "Rita", "email": email, "password": "old-pass-1",
                                                    "c_password": "old-pass-1", "invite_code": ""})
            assert "token" in registered["success"], registered
            assert api(base, "api/login", {"email": email, "password": "old-pass-1"})["success"]["error"] == 1
            wait_until("the confirmation mail", lambda: len(mails(inbox)) >= 1)
            confirmation = mails(inbox)[0]
            assert confirmation["tls"] and confirmation["authenticated"], "the mail went without STARTTLS or login"
            link = link_in(confirmation, base)
            tokens.append(link.split("token=")[1])
            open_page(page, link, "the confirmation page")
            assert "Your email address is confirmed." in page_text(page), page_text(page)
            before = api(base, "api/login", {"email": email, "password": "old-pass-1"})
            assert before["success"]["error"] == 0, before
            old_session = before["success"]["token"]

            # 2. The reset link, typed into at a phone's width.
            forgot = api(base, "api/forgotpassword", {"email": email})
            assert forgot["error"] == 0, forgot
            wait_until("the reset mail", lambda: len(mails(inbox)) >= 2)
            reset_mail = mails(inbox)[1]
            assert "Subject: Reset your Merge Road password" in reset_mail["content"]
            link = link_in(reset_mail, base)
            tokens.append(link.split("token=")[1])
            if args.screenshots:
                desktop(page)
                open_page(page, link, "the reset page")
                page.screenshot(os.path.join(args.screenshots, "reset-page-desktop.png"))
            phone(page)
            open_page(page, link, "the reset page")
            # The page's style sheet is the one its policy allows by hash.
            background = page.evaluate("getComputedStyle(document.body).backgroundColor")
            assert background == "rgb(36, 70, 107)", f"the page's style did not apply: {background}"
            if args.screenshots:
                page.screenshot(os.path.join(args.screenshots, "reset-page-phone.png"))
            type_into(page, "password", NEW_PASSWORD)
            type_into(page, "c_password", NEW_PASSWORD)
            tap_element(page, "btSetPassword")
            page.wait_for("!!document.getElementById('lblResult')", 30, "the result page")
            assert "Your password has been changed." in page_text(page), page_text(page)

            # 3. The API sees the new password only; the session from before is gone; the link is spent.
            assert api(base, "api/login", {"email": email, "password": NEW_PASSWORD})["success"]["error"] == 0
            assert api(base, "api/login", {"email": email, "password": "old-pass-1"})["success"]["error"] == 1
            assert api(base, "api/userdetail", token=old_session) == {"error": "Session expired. Please log in again."}
            open_page(page, link, "the spent link's page")
            assert "This link cannot be used any more" in page_text(page), page_text(page)
        finally:
            if browser:
                browser.close()
            server.terminate()
            server.wait(timeout=10)
            smtp.stdin.close()
            smtp.wait(timeout=10)
        with open(log_path) as f:
            log = f.read()
        for secret in tokens + [NEW_PASSWORD, "mail-secret-7"]:
            assert secret not in log, "a token or password reached the server's log"
    print("reset page test passed")


if __name__ == "__main__":
    main()
