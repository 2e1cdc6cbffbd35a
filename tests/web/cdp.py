"""A small client of Chromium's DevTools protocol over its pipe, on the
standard library only: enough to open the game's page with a phone's screen
and touch, tap and drag on it, type into it and look at it."""
import base64
import json
import os
import select
import subprocess
import tempfile
import time


class Pipe:
    """Chromium's end of --remote-debugging-pipe: it reads the messages we send
    on its descriptor 3 and writes its own on its descriptor 4, each ended by a
    NUL. Unlike the WebSocket of --remote-debugging-port it may install apps
    (the PWA domain answers only on the pipe)."""

    def __init__(self):
        their_in, self.to_browser = os.pipe()
        self.from_browser, their_out = os.pipe()
        self.child_ends = (their_in, their_out)
        self.buffer = b""

    def start(self):
        """In the child before it runs Chromium: our pipe ends become its 3 and 4."""
        their_in, their_out = (os.dup(fd) for fd in self.child_ends)
        os.dup2(their_in, 3)
        os.dup2(their_out, 4)
        os.set_inheritable(3, True)
        os.set_inheritable(4, True)

    def started(self):
        for fd in self.child_ends:
            os.close(fd)

    def send(self, text):
        data = text.encode() + b"\0"
        while data:
            data = data[os.write(self.to_browser, data):]

    def receive(self, seconds=60):
        while b"\0" not in self.buffer:
            if not select.select([self.from_browser], [], [], seconds)[0]:
                raise TimeoutError(f"DevTools said nothing for {seconds} s")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise ConnectionError("DevTools closed the pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return message.decode()

    def close(self):
        for fd in (self.to_browser, self.from_browser):
            try:
                os.close(fd)
            except OSError:
                pass


class Browser:
    """Headless Chromium with a fresh profile, driven over DevTools."""

    def __init__(self, chromium="chromium"):
        self.profile = tempfile.TemporaryDirectory(prefix="mergeroad-chromium-")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={self.profile.name}",
                 "--remote-debugging-pipe", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
                 # A phone browser's rule: sound only after the player touches, clicks or types.
                 "--autoplay-policy=document-user-activation-required"]
        if os.getuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.ws = Pipe()
        self.process = subprocess.Popen([chromium] + flags + ["about:blank"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, close_fds=False, preexec_fn=self.ws.start)
        self.ws.started()
        self.next_id = 1
        self.events = []
        self.on_event = None  # called with each event as it comes; it may call the browser itself
        self.answers = {}  # answers read by a call made from on_event, for the call waiting for them
        self.call("Browser.getVersion")  # DevTools is up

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
        return self.attach(self.call("Target.createTarget", url="about:blank", **where)["targetId"], width, height, ratio)

    def attach(self, target, width=390, height=844, ratio=3):
        """A page of an open target, with a phone's screen and touch."""
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, session, target)
        for domain in ("Page", "Runtime", "Network"):
            page.call(f"{domain}.enable")
        page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=True)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        return page

    def install(self, page):
        """Installs the app of the page's manifest, set to open in a window of its own (standalone, as a phone
        shows an installed app), and opens it: the page of the app's window, at a phone's size."""
        app = page.call("Page.getAppManifest")["manifest"]["id"]
        page.call("PWA.install", manifestId=app)
        page.call("PWA.changeAppUserSettings", manifestId=app, displayMode="standalone")
        before = {t["targetId"] for t in self.call("Target.getTargets")["targetInfos"]}
        page.call("PWA.launch", manifestId=app)
        deadline = time.time() + 30
        while time.time() < deadline:
            opened = [t["targetId"] for t in self.call("Target.getTargets")["targetInfos"]
                      if t["type"] == "page" and t["targetId"] not in before]
            if opened:
                return self.attach(opened[0])
            time.sleep(0.1)
        raise RuntimeError("the installed app opened no window")

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.ws.close()
        self.profile.cleanup()


class Page:
    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target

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
