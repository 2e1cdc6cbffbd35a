#!/usr/bin/env python3
"""How the web build loads for a phone player: headless Chromium at a phone's
size against the stand-in server serving build/web, with a slow mobile
connection (150 ms, 1.6 Mbit/s down, 750 kbit/s up) and the CPU slowed 4x.
Prints the bytes that came over the network and the seconds until the
sign-in form is up, on a first visit and on a second one (a reload), as a
table with a row for each web root given (builds measured side by side).

  bench/web_load.py --server build/debug/backend/mergeroad-server --web-root build/web [--web-root OTHER]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import smoke_test  # noqa: E402
from cdp import Browser  # noqa: E402

SLOW = {"offline": False, "latency": 150, "downloadThroughput": 1_600_000 / 8, "uploadThroughput": 750_000 / 8}


def received(page, since):
    """Bytes the page's requests took on the wire since event number `since`."""
    page.evaluate("0")
    return sum(e["params"]["encodedDataLength"] for e in page.browser.events[since:]
               if e.get("sessionId") == page.session and e.get("method") == "Network.loadingFinished")


def visit(page, url, reload):
    since = len(page.browser.events)
    start = time.time()
    if reload:
        page.evaluate("window.beforeReload = true")
        page.call("Page.reload")
        page.wait_for("!window.beforeReload && window.Module && Module.calledRun", 120)
    else:
        page.call("Page.navigate", url=url)
    page.find("btnPlayAsGuest", 120)
    return time.time() - start, received(page, since)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web-root", action="append", required=True)
    args = parser.parse_args()
    print("| build | network (CPU 4x slower) | first visit: s, MB | second visit: s, MB |")
    print("|---|---|---|---|")
    for root in args.web_root:
        measure(args.server, root)


def measure(server_path, web_root):
    with tempfile.TemporaryDirectory(prefix="mergeroad-load-") as tmp:
        port = smoke_test.free_port()
        server = subprocess.Popen([server_path, "--listen", f"127.0.0.1:{port}", "--db", os.path.join(tmp, "db"),
                                   "--web-root", web_root], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        url = f"http://127.0.0.1:{port}/mergeroad.html"
        browser = None
        try:
            smoke_test.wait_until("the server to answer", lambda: smoke_test._answers(url), 20)
            browser = Browser()
            for label, network in (("fast network", None), ("slow mobile network", SLOW)):
                page = browser.new_page()
                page.call("Emulation.setCPUThrottlingRate", rate=4)
                if network:
                    page.call("Network.emulateNetworkConditions", **network)
                (s1, b1), (s2, b2) = visit(page, url, False), visit(page, url, True)
                print(f"| {web_root} | {label} | {s1:.1f} s, {b1 / 1e6:.2f} MB | {s2:.1f} s, {b2 / 1e6:.2f} MB |")
        finally:
            if browser:
                browser.close()
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    main()
