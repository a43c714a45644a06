"""The real program under Xvfb, driven through WebKitWebDriver: the helpers every *_window_test.py shares.

Environment: KORVANE_POS (the program), KORVANE_BRIDGE (korvane-bridge), KORVANE_UI ("app" or
"placeholder": which page the program embeds), KORVANE_ARTIFACTS (folder for screenshots).

A test file subclasses WindowTestCase; setUpClass starts a private Xvfb, WebKitWebDriver and the program on a
fresh data folder (self.env holds the environment, self.wd the driver):

    class CheckoutWindowTest(WindowTestCase):
        def test_pay(self):
            self.open("/service-terminal")
            self.wd.wait_for_text("Checkout")
            self.wd.click(self.wd.find_by_text("button", "Pay"))
            self.assertEqual(self.bridge("list_recent_sales")["value"][0]["total"], 125.0)

The data folder lives while the class runs, so a test may stop the program and start it again on the same data
(restart()).
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb import mapped_toplevel_windows, start_xvfb  # noqa: E402,F401
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import free_port  # noqa: E402,F401

PROGRAM = os.environ.get("KORVANE_POS", "")
BRIDGE = os.environ.get("KORVANE_BRIDGE", "")
UI = os.environ.get("KORVANE_UI", "app")
ARTIFACTS = os.environ.get("KORVANE_ARTIFACTS", tempfile.gettempdir())
START_URL = "app://localhost/"

# A shop as the store creation form registers it (the arguments of register_store), with its owner PIN.
OWNER_PIN = "4321"
STORE = {
    "storeName": "Harbor Lane Cafe", "ownerName": "Marisol Reyes", "address": "12 Rizal Street",
    "barangay": "San Roque", "city": "Marikina", "province": "Metro Manila", "zipCode": "1801",
    "country": "Philippines", "email": "marisol@harborlane.ph", "password": "harbor-lane-2026",
    "pin": OWNER_PIN, "systemToken": "",
}

# The W3C WebDriver key for an element reference in answers and arguments.
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(Exception):
    pass


# A call through the bridge: answers the JSON text of {ok, value} or {ok: false, error}, written by the
# page itself so that keys keep the order in which the page received them. A value that is a string stays a
# string here, so a test can tell the answer null from the text "null".
BRIDGE_CALL = """
const [message, done] = [arguments[0], arguments[arguments.length - 1]];
window.webkit.messageHandlers.korvane.postMessage(message).then(
  (value) => done(JSON.stringify({ok: true, value: value === undefined ? null : value})),
  (error) => done(JSON.stringify({ok: false, error: String(error && error.message)})));
"""

# Makes the page's JavaScript heap collect: allocates a few hundred megabytes of short-lived objects in
# steps, yielding to the event loop between them, so the engine runs full collections.
FORCE_COLLECTIONS = """
const done = arguments[arguments.length - 1];
let rounds = arguments[0];
const step = () => {
  let keep = [];
  for (let i = 0; i < 400000; i++) {
    keep.push({i, text: 'x' + i, list: [i, i + 1]});
    if (keep.length > 50000) keep = [];
  }
  keep = null;
  if (--rounds > 0) setTimeout(step, 20);
  else setTimeout(() => done(true), 50);
};
step();
"""

# Repaints one pixel of the page every frame without changing it: a fully transparent box whose (transparent)
# colour flips. STOP_PAINTING removes it again.
KEEP_PAINTING = """
const box = document.createElement('div');
box.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none; '
  + 'z-index: 2147483647; background: rgba(0, 0, 0, 0)';
document.documentElement.append(box);
let flip = false;
const timer = setInterval(() => {
  flip = !flip;
  box.style.background = flip ? 'rgba(255, 255, 255, 0)' : 'rgba(0, 0, 0, 0)';
}, 16);
window.__korvaneKeepPainting = () => { clearInterval(timer); box.remove(); };
"""
STOP_PAINTING = """
if (window.__korvaneKeepPainting) { window.__korvaneKeepPainting(); delete window.__korvaneKeepPainting; }
"""


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def request(self, method, path, body=None, timeout=90):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.load(r).get("value")
        except urllib.error.HTTPError as e:
            raise WebDriverError(e.read().decode(errors="replace")) from None

    def s(self, method, path, body=None):
        return self.request(method, f"/session/{self.session}{path}", body)

    def start(self, program, args=()):
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": program, "args": ["--automation", *args]}}}}
        self.session = self.request("POST", "/session", caps)["sessionId"]

    def stop(self):
        """Ends the session, which closes the program (a window already gone is no failure)."""
        if self.session:
            try:
                self.request("DELETE", f"/session/{self.session}", timeout=20)
            except WebDriverError:
                pass
            finally:
                self.session = None

    def execute(self, script, *args):
        return self.s("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.s("POST", "/execute/async", {"script": script, "args": list(args)})

    def wait_for(self, script, timeout=30, *args):
        end = time.time() + timeout
        last = None
        while time.time() < end:
            try:
                last = self.execute(script, *args)
            except WebDriverError as error:
                # The page was replaced while the script ran (a load that follows another): ask the new one.
                if "unload" not in str(error) and "no such frame" not in str(error):
                    raise
                last = None
            if last:
                return last
            time.sleep(0.2)
        raise AssertionError(f"timed out waiting for: {script} (last answer {last!r})")

    def wait_for_text(self, text, timeout=30):
        """Waits until the page's visible text contains text."""
        return self.wait_for("return document.body.innerText.includes(arguments[0]);", timeout, text)

    def wait_for_path(self, path, timeout=30):
        return self.wait_for("return location.pathname === arguments[0];", timeout, path)

    # ---- elements ----

    def find(self, css):
        """The first element matching the CSS selector (waits up to 10 s for it)."""
        end = time.time() + 10
        while True:
            try:
                return self.s("POST", "/element", {"using": "css selector", "value": css})[ELEMENT_KEY]
            except WebDriverError:
                if time.time() > end:
                    raise
                time.sleep(0.2)

    def find_by_text(self, tag, text):
        """The first visible element of that tag whose trimmed text is exactly text (waits up to 10 s)."""
        script = """
const [tag, text] = arguments;
return [...document.querySelectorAll(tag)].find(
  (e) => e.innerText.trim() === text && e.getClientRects().length > 0) || null;
"""
        end = time.time() + 10
        while True:
            found = self.execute(script, tag, text)
            if found:
                return found[ELEMENT_KEY]
            if time.time() > end:
                raise AssertionError(f"no <{tag}> reads {text!r}")
            time.sleep(0.2)

    def field_value_becomes(self, label, value, timeout=10):
        """Waits until the form control labelled label holds value (a field the page fills after it renders, as the
        checkout's cash amount follows the cart) and answers it; fails with the last value held."""
        script = """
const label = [...document.querySelectorAll('label')].find((l) => l.innerText.trim() === arguments[0]);
return label && label.control ? label.control.value : null;
"""
        end = time.time() + timeout
        while True:
            held = self.execute(script, label)
            if held == value or time.time() > end:
                return held
            time.sleep(0.1)

    def find_by_label(self, label):
        """The form control whose label text is exactly label (waits up to 10 s)."""
        script = """
const label = [...document.querySelectorAll('label')].find((l) => l.innerText.trim() === arguments[0]);
return label ? (label.control || null) : null;
"""
        end = time.time() + 10
        while True:
            found = self.execute(script, label)
            if found:
                return found[ELEMENT_KEY]
            if time.time() > end:
                raise AssertionError(f"no field labelled {label!r}")
            time.sleep(0.2)

    def click(self, element):
        self.s("POST", f"/element/{element}/click", {})

    def hover(self, element):
        """Moves the mouse onto the element's centre (and a pixel on, so the page sees it move there)."""
        moves = [{"type": "pointerMove", "origin": {ELEMENT_KEY: element}, "x": 0, "y": 0, "duration": 50},
                 {"type": "pointerMove", "origin": {ELEMENT_KEY: element}, "x": 1, "y": 1, "duration": 50}]
        self.s("POST", "/actions", {"actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": moves}]})

    def type(self, element, text):
        """Types text into the element as key presses ("\\ue007" is Enter)."""
        self.s("POST", f"/element/{element}/value", {"text": text})

    def clear(self, element):
        self.s("POST", f"/element/{element}/clear", {})

    def property(self, element, name):
        return self.s("GET", f"/element/{element}/property/{name}")

    def screenshot(self, name):
        """Saves the page's picture as ARTIFACTS/name and answers the path.

        WebKitWebDriver answers a screenshot after the view's next paint. Drawn without hardware acceleration (the
        program's choice under a software-only OpenGL, as under Xvfb), a page at rest never paints again and the
        request would wait forever, so the page is kept repainting, invisibly, until the picture is taken."""
        self.execute(KEEP_PAINTING)
        try:
            png = base64.b64decode(self.s("GET", "/screenshot"))
        finally:
            self.execute(STOP_PAINTING)
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name)
        with open(path, "wb") as f:
            f.write(png)
        return path


def wait_for_port(port, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.05)
    raise RuntimeError(f"nothing listens on port {port}")


def fresh_environment(tmp):
    """A copy of the environment whose data, config, cache and home folders lie under tmp."""
    env = dict(os.environ)
    for name in ("data", "config", "cache", "home"):
        os.makedirs(os.path.join(tmp, name), exist_ok=True)
    env.update(
        XDG_DATA_HOME=os.path.join(tmp, "data"),
        XDG_CONFIG_HOME=os.path.join(tmp, "config"),
        XDG_CACHE_HOME=os.path.join(tmp, "cache"),
        HOME=os.path.join(tmp, "home"),
        TZ="Asia/Manila",
    )
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


class WindowTestCase(unittest.TestCase):
    """One Xvfb, one WebKitWebDriver and one program per test class, on a fresh data folder."""

    program_args = ()

    @classmethod
    def prepare_environment(cls):
        """Hook for subclasses: runs after cls.env is made and before anything starts."""

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("KORVANE_POS is not set")
        cls.tmp = tempfile.mkdtemp(prefix="korvane-window-")
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.env = fresh_environment(cls.tmp)
        cls.prepare_environment()
        cls.xvfb, display = start_xvfb(cls.env)
        cls.env["DISPLAY"] = display
        port = free_port()
        cls.driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=cls.env,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(port)
        cls.wd = WebDriver(port)
        cls.wd.start(PROGRAM, cls.program_args)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.wd.stop()
        except Exception:
            pass
        for p in (cls.driver_process, cls.xvfb):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def restart(cls):
        """Closes the program and starts it again on the same data folder."""
        cls.wd.stop()
        time.sleep(1)
        cls.wd.start(PROGRAM, cls.program_args)

    def go_home(self):
        if not self.wd.s("GET", "/url").startswith(START_URL):
            self.wd.s("POST", "/url", {"url": START_URL})
        self.wd.wait_for("return document.readyState === 'complete' && !!window.webkit;")

    def open(self, path, skip_intro=True):
        """Loads app://localhost{path}; the intro is marked as played first unless skip_intro is false. The
        loading counter may still lie over the page (it lets clicks through)."""
        self.go_home()
        if skip_intro:
            self.wd.execute("sessionStorage.setItem('korvane-intro-complete', 'true');")
        self.wd.s("POST", "/url", {"url": "app://localhost" + path})
        self.wd.wait_for("return document.readyState === 'complete' && !!window.webkit;")
        self.wd.wait_for("return document.getElementById('root').children.length > 0;")

    def bridge(self, cmd, args=None):
        message = {"cmd": cmd} if args is None else {"cmd": cmd, "args": args}
        return self.call(message)

    def call(self, message):
        return json.loads(self.wd.execute_async(BRIDGE_CALL, message))

    def ok(self, cmd, args=None):
        """A bridge call that must succeed; answers its value."""
        answer = self.bridge(cmd, args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def force_collections(self, rounds=6):
        self.wd.execute_async(FORCE_COLLECTIONS, rounds)
