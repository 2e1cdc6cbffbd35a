"""A small client of Chromium's DevTools protocol over its WebSocket, on the
standard library only: enough to open the game's page with a phone's screen
and touch, tap and drag on it, type into it and look at it."""
import base64
import json
import os
import socket
import struct
import subprocess
import tempfile
import time
import urllib.parse


class WebSocket:
    """The client side of RFC 6455, text frames only, as DevTools speaks it."""

    def __init__(self, url):
        u = urllib.parse.urlparse(url)
        self.sock = socket.create_connection((u.hostname, u.port), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {u.path} HTTP/1.1\r\nHost: {u.hostname}:{u.port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("DevTools closed the connection during the handshake")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError("DevTools refused the WebSocket: " + head.decode(errors="replace"))

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        header = bytes([0x81])
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 0x8:
                raise ConnectionError("DevTools closed the WebSocket")
            if opcode in (0x9, 0xA):  # ping / pong: nothing to answer for our short sessions
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()


class Browser:
    """Headless Chromium with a fresh profile, driven over DevTools."""

    def __init__(self, chromium="chromium"):
        self.profile = tempfile.TemporaryDirectory(prefix="mergeroad-chromium-")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={self.profile.name}",
                 "--remote-debugging-port=0", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
                 # A phone browser's rule: sound only after the player touches, clicks or types.
                 "--autoplay-policy=document-user-activation-required"]
        if os.getuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.process = subprocess.Popen([chromium] + flags + ["about:blank"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        url = None
        deadline = time.time() + 60
        while url is None and time.time() < deadline:
            line = self.process.stderr.readline()
            if not line and self.process.poll() is not None:
                raise RuntimeError("Chromium ended before DevTools started")
            if line.startswith("DevTools listening on "):
                url = line.split(" ", 3)[3].strip()
        if url is None:
            raise RuntimeError("Chromium's DevTools did not start")
        self.ws = WebSocket(url)
        self.next_id = 1
        self.events = []
        self.on_event = None  # called with each event as it comes; it may call the browser itself
        self.answers = {}  # answers read by a call made from on_event, for the call waiting for them

    def call(self, method, session=None, **params):
        msg_id = self.next_id
        self.next_id += 1
        msg = {"id": msg_id, "method": method, "params": params}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        while msg_id not in self.answers:
            answer = json.loads(self.ws.receive())
            if "id" in answer:
                self.answers[answer["id"]] = answer
                continue
            self.events.append(answer)
            if self.on_event:
                self.on_event(answer)
        answer = self.answers.pop(msg_id)
        if "error" in answer:
            raise RuntimeError(f"{method}: {answer['error']}")
        return answer.get("result", {})

    def new_page(self, width=390, height=844, ratio=3, own_storage=True):
        """A page with a phone's screen and touch, in a context of its own (its own storage), or in the
        profile's own context (where pages can be installed: the others are like private windows)."""
        where = {"browserContextId": self.call("Target.createBrowserContext")["browserContextId"]} if own_storage else {}
        target = self.call("Target.createTarget", url="about:blank", **where)["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, session)
        for domain in ("Page", "Runtime", "Network"):
            page.call(f"{domain}.enable")
        page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=True)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        return page

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.profile.cleanup()


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def call(self, method, **params):
        return self.browser.call(method, self.session, **params)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def console(self):
        """The texts the page wrote to its console so far."""
        self.evaluate("0")  # the events come in with the answers: collect those on their way
        texts = []
        for e in self.browser.events:
            if e.get("sessionId") == self.session and e.get("method") == "Runtime.consoleAPICalled":
                texts.append(" ".join(str(a.get("value", "")) for a in e["params"]["args"]))
        return texts

    def wait_for(self, expression, seconds=30, what=None):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                value = self.evaluate(expression)
            except RuntimeError as e:
                # While the page navigates there is no document to evaluate in: ask again.
                if "navigated" not in str(e) and "context" not in str(e):
                    raise
                value = None
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError(f"waited {seconds} s for {what or expression}")

    def find(self, name, seconds=30):
        """The centre of the game's active object `name`, in CSS pixels."""
        where = self.wait_for(f"window.Module && Module.calledRun && Module.ccall('mr_find', 'string', ['string'], "
                              f"[{json.dumps(name)}])", seconds, f"the object {name}")
        x, y = where.split(",")
        return float(x), float(y)

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def tap(self, name):
        self.tap_at(*self.find(name))

    def tap_at(self, x, y):
        self.touch("touchStart", x, y)
        time.sleep(0.05)
        self.touch("touchEnd")
        time.sleep(0.3)

    def drag(self, source, target, steps=12):
        (x0, y0), (x1, y1) = self.find(source), self.find(target)
        self.touch("touchStart", x0, y0)
        for i in range(1, steps + 1):
            time.sleep(1 / 60)
            self.touch("touchMove", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        time.sleep(0.05)
        self.touch("touchEnd")
        time.sleep(0.3)

    def set_hidden(self, hidden):
        """The page's window minimised (its document hidden, as a phone's tab in the background) or back."""
        window = self.browser.call("Browser.getWindowForTarget", self.session)["windowId"]
        self.browser.call("Browser.setWindowBounds", windowId=window,
                          bounds={"windowState": "minimized" if hidden else "normal"})
        self.wait_for(f"document.hidden === {'true' if hidden else 'false'}", 10, "the page's visibility")

    def set_offline(self, offline):
        self.call("Network.emulateNetworkConditions", offline=offline, latency=0, downloadThroughput=-1,
                  uploadThroughput=-1)

    def type_text(self, text):
        """Typing as a phone's keyboard does: the text arrives in the focused element."""
        self.call("Input.insertText", text=text)

    def shot(self, x, y, width, height):
        """The PNG bytes of a part of the page, in CSS pixels."""
        clip = {"x": x, "y": y, "width": width, "height": height, "scale": 1}
        return base64.b64decode(self.call("Page.captureScreenshot", format="png", clip=clip)["data"])

    def events(self, method, since=0):
        """This page's DevTools events of one kind, from event number `since` on."""
        self.evaluate("0")
        return [e["params"] for e in self.browser.events[since:]
                if e.get("sessionId") == self.session and e.get("method") == method]

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
