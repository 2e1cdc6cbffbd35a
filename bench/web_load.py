#!/usr/bin/env python3
"""How the web build loads for a phone player: headless Chromium at a phone's
size against the stand-in server serving build/web, with a slow mobile
connection (150 ms, 1.6 Mbit/s down, 750 kbit/s up) and the CPU slowed 4x.
Prints the bytes that came over the network (and decoded) and the seconds
until the sign-in form is up, then how long a tap on it takes to be answered
right away, on a first visit and on a second one (a reload), as a table with
a row for each web root given (builds measured side by side).

  bench/web_load.py --server build/debug/backend/mergeroad-server --web-root build/web [--web-root OTHER]
                    [--rounds N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import smoke_test  # noqa: E402
from cdp import Browser  # noqa: E402

SLOW = {"offline": False, "latency": 150, "downloadThroughput": 1_600_000 / 8, "uploadThroughput": 750_000 / 8}


def watch_workers(browser):
    """Service workers are targets of their own: each is held at its start until
    its network is watched too, so that what it downloads counts."""
    workers = set()

    def attached(event):
        if event.get("method") != "Target.attachedToTarget":
            return
        session = event["params"]["sessionId"]
        workers.add(session)
        browser.call("Network.enable", session)
        browser.call("Runtime.runIfWaitingForDebugger", session)

    browser.on_event = attached
    browser.call("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=True, flatten=True,
                 filter=[{"type": "service_worker"}])
    return workers


def received(page, since, workers=()):
    """Bytes the page's requests (and its service workers') took on the wire since
    event number `since`, and the page's bytes decoded."""
    page.evaluate("0")
    sessions = {page.session, *workers}
    wire = sum(e["params"]["encodedDataLength"] for e in page.browser.events[since:]
               if e.get("sessionId") in sessions and e.get("method") == "Network.loadingFinished")
    decoded = sum(e["dataLength"] for e in page.events("Network.dataReceived", since))
    return wire, decoded


def tap_answer(page):
    """Seconds from a tap on the sign-in form (its sign-up button) to the sign-up form showing."""
    x, y = page.find("btnOpenSignUp")
    page.touch("touchStart", x, y)
    page.touch("touchEnd")
    start = time.time()
    page.wait_for("Module.ccall('mr_find', 'string', ['string'], ['btnRegister'])", 60, "the sign-up form")
    return time.time() - start


def visit(page, url, reload, workers):
    """Seconds to the sign-in form, bytes on the wire and decoded, and seconds to answer a tap at once."""
    since = len(page.browser.events)
    start = time.time()
    if reload:
        page.evaluate("window.beforeReload = true")
        page.call("Page.reload")
        page.wait_for("!window.beforeReload && window.Module && Module.calledRun", 120)
    else:
        page.call("Page.navigate", url=url)
    page.find("btnPlayAsGuest", 120)
    seconds = time.time() - start
    tap = tap_answer(page)
    time.sleep(3)  # the service worker's copies, made once the page has its files
    wire, decoded = received(page, since, workers)
    return seconds, wire, decoded, tap


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--web-root", action="append", required=True)
    parser.add_argument("--rounds", type=int, default=1,
                        help="measure every build this many times, in turns, and give the medians (a busy machine)")
    args = parser.parse_args()
    results = {}  # (build, network) -> the visits' figures of each round
    for _ in range(args.rounds):
        for root in args.web_root:
            for network, figures in measure(args.server, root):
                results.setdefault((root, network), []).append(figures)
    print("| build | network (CPU 4x slower) | first visit: form, MB on the wire (decoded), tap answered "
          "| second visit: form, MB on the wire, tap answered |")
    print("|---|---|---|---|")
    for (root, network), rounds in results.items():
        s1, w1, d1, t1, s2, w2, t2 = (statistics.median(column) for column in zip(*rounds))
        print(f"| {os.path.basename(root.rstrip('/'))} | {network} | {s1:.1f} s, {w1 / 1e6:.3f} MB "
              f"({d1 / 1e6:.2f} MB), {t1:.2f} s | {s2:.1f} s, {w2 / 1e6:.3f} MB, {t2:.2f} s |", flush=True)


def measure(server_path, web_root):
    """The figures of both visits on each network, against a server of its own and a new browser."""
    with tempfile.TemporaryDirectory(prefix="mergeroad-load-") as tmp:
        port = smoke_test.free_port()
        server = subprocess.Popen([server_path, "--listen", f"127.0.0.1:{port}", "--db", os.path.join(tmp, "db"),
                                   "--web-root", web_root], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        url = f"http://127.0.0.1:{port}/mergeroad.html"
        browser = None
        rows = []
        try:
            smoke_test.wait_until("the server to answer", lambda: smoke_test._answers(url), 20)
            browser = Browser()
            workers = watch_workers(browser)
            for label, network in (("fast network", None), ("slow mobile network", SLOW)):
                page = browser.new_page()
                page.call("Emulation.setCPUThrottlingRate", rate=4)
                if network:
                    page.call("Network.emulateNetworkConditions", **network)
                s1, w1, d1, t1 = visit(page, url, False, workers)
                s2, w2, _, t2 = visit(page, url, True, workers)
                rows.append((label, (s1, w1, d1, t1, s2, w2, t2)))
        finally:
            if browser:
                browser.close()
            server.terminate()
            server.wait(timeout=10)
        return rows


if __name__ == "__main__":
    main()
