#!/usr/bin/env python3
"""The real program under Xvfb, driven through WebKitWebDriver: window, page, bridge, link opener, start-up.

Environment: see window_driver.py.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import ARTIFACTS, BRIDGE, PROGRAM, UI, WindowTestCase, mapped_toplevel_windows  # noqa: E402


class RealWindowTest(WindowTestCase):
    @classmethod
    def prepare_environment(cls):
        cls.opened_log = os.path.join(cls.tmp, "opened.txt")
        cls.install_url_handler()

    @classmethod
    def install_url_handler(cls):
        """Makes a recording script the system's default handler of web, mail and phone addresses."""
        apps = os.path.join(cls.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps)
        recorder = os.path.join(cls.tmp, "record-url")
        with open(recorder, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{cls.opened_log}"\n')
        os.chmod(recorder, 0o755)
        schemes = ["http", "https", "mailto", "tel"]
        with open(os.path.join(apps, "korvane-test-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                    f"Exec={recorder} %u\n"
                    "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in schemes) + "\n")
        with open(os.path.join(cls.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for s in schemes:
                f.write(f"x-scheme-handler/{s}=korvane-test-opener.desktop\n")

    def test_01_window_opens_with_title_and_size(self):
        self.go_home()
        rect = self.wd.s("GET", "/window/rect")
        self.assertEqual((rect["width"], rect["height"]), (1200, 700))
        self.assertTrue(self.wd.s("GET", "/url").startswith("app://localhost/"))
        # Exactly one window is shown: titled korvane-pos, 1200 x 700.
        windows = mapped_toplevel_windows(self.env["DISPLAY"])
        self.assertEqual([(title, w, h) for _, title, w, h in windows], [("korvane-pos", 1200, 700)])

    def test_02_page_renders(self):
        self.go_home()
        self.assertTrue(self.wd.execute("return window.isSecureContext && location.origin === 'app://localhost';"))
        if UI == "placeholder":
            self.assertEqual(self.wd.s("GET", "/title"), "korvane-pos")
            self.wd.wait_for("return document.body.innerText.includes('Korvane POS');")
        else:
            # The root route leads to the terminal chooser.
            self.wd.wait_for("return location.pathname === '/login';")
            self.wd.wait_for("return document.body.innerText.includes('Secure Access');")
        self.wd.wait_for("return document.getElementById('root').children.length > 0;")
        time.sleep(0.5)
        with open(self.wd.screenshot("page.png"), "rb") as f:
            self.assertTrue(f.read(8).startswith(b"\x89PNG"))
        subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, "screen.png")],
                       env=self.env, check=True, timeout=30)
        window_id = mapped_toplevel_windows(self.env["DISPLAY"])[0][0]
        shot = os.path.join(ARTIFACTS, "window.png")
        subprocess.run(["import", "-window", hex(window_id), shot], env=self.env, check=True, timeout=30)
        size = subprocess.run(["identify", "-format", "%wx%h", shot], capture_output=True, text=True, check=True)
        self.assertEqual(size.stdout, "1200x700")

    def test_03_bridge_calls_round_trip(self):
        self.go_home()
        ip = self.bridge("get_local_ip")
        self.assertTrue(ip["ok"], ip)
        self.assertRegex(ip["value"], r"^\d+\.\d+\.\d+\.\d+$")
        cases = [
            ({"cmd": "plugin:app|version"}, {"ok": True, "value": "0.1.0"}),
            ({"cmd": "list_system_backups"}, {"ok": True, "value": []}),
            ({"cmd": "list_system_backups", "args": None}, {"ok": True, "value": []}),
            ({"cmd": "no_such_command", "args": {}}, {"ok": False, "error": "Command no_such_command not found"}),
            ({"cmd": "plugin:shell|execute"}, {"ok": False, "error": "Command plugin:shell|execute not found"}),
            ({"cmd": 5}, {"ok": False, "error": "invalid command call: expected {cmd, args}"}),
            ({"args": {}}, {"ok": False, "error": "invalid command call: expected {cmd, args}"}),
        ]
        for message, expected in cases:
            with self.subTest(message=message):
                self.assertEqual(self.call(message), expected)

    def test_04_commands_answer_as_the_headless_bridge_does(self):
        """Commands that run on the worker pool answer the same as korvane-bridge on a fresh store."""
        calls = [
            {"cmd": "check_has_store"},
            {"cmd": "get_connected_kiosks"},
            {"cmd": "verify_pin", "args": {}},
            {"cmd": "verify_pin", "args": {"pin": 1234}},
            {"cmd": "list_catalog_categories", "args": {}},
            {"cmd": "list_system_backups"},
        ]
        with tempfile.TemporaryDirectory() as data:
            env = dict(self.env, XDG_DATA_HOME=data)
            lines = "".join(json.dumps({"cmd": c["cmd"], "args": c.get("args", {})}) + "\n" for c in calls)
            out = subprocess.run([BRIDGE], input=lines, capture_output=True, text=True, env=env, timeout=60,
                                 check=True).stdout.splitlines()
        expected = [json.loads(line) for line in out]

        def comparable(v):
            # Keys keep their order on the wire; times of creation differ between the two stores.
            if isinstance(v, dict):
                return [(k, comparable(x)) for k, x in v.items() if not k.endswith("_at")]
            if isinstance(v, list):
                return [comparable(x) for x in v]
            return v

        self.go_home()
        for call, want in zip(calls, expected):
            with self.subTest(call=call):
                got = self.call(call)
                want = {"ok": want["ok"], **({"value": want["value"]} if want["ok"] else {"error": want["error"]})}
                self.assertEqual(comparable(got), comparable(want))

    def test_05_many_calls_at_once_each_get_their_own_answer(self):
        self.go_home()
        script = """
const done = arguments[arguments.length - 1];
const h = window.webkit.messageHandlers.korvane;
const calls = [];
for (let i = 0; i < 40; i++) {
  const cmd = ['plugin:app|version', 'get_local_ip', 'missing_' + i, 'list_system_backups'][i % 4];
  calls.push(h.postMessage({cmd}).then((v) => [cmd, true, v], (e) => [cmd, false, e.message]));
}
Promise.all(calls).then(done);
"""
        for cmd, ok, value in self.wd.execute_async(script):
            if cmd.startswith("missing_"):
                self.assertEqual((ok, value), (False, f"Command {cmd} not found"))
            elif cmd == "plugin:app|version":
                self.assertEqual((ok, value), (True, "0.1.0"))
            elif cmd == "list_system_backups":
                self.assertEqual((ok, value), (True, []))
            else:
                self.assertTrue(ok)
                self.assertRegex(value, r"^\d+\.\d+\.\d+\.\d+$")

    def test_06_unknown_paths_load_the_page(self):
        for path in ["/owner-dashboard/03-inventory/01-items", "/no-such-file.js", "/assets/"]:
            with self.subTest(path=path):
                self.wd.s("POST", "/url", {"url": "app://localhost" + path})
                self.wd.wait_for("return document.readyState === 'complete';")
                self.assertEqual(self.wd.execute("return document.contentType;"), "text/html")
                self.assertTrue(self.wd.execute("return document.getElementById('root') !== null;"))
        self.wd.s("POST", "/url", {"url": "app://localhost/"})

    def test_07_local_files_are_never_shown(self):
        self.go_home()
        self.wd.execute("window.stillHere = true; location.href = 'file:///etc/hostname';")
        time.sleep(1.5)
        self.assertTrue(self.wd.s("GET", "/url").startswith("app://localhost/"))
        self.assertTrue(self.wd.execute("return window.stillHere === true;"))
        self.assertTrue(self.wd.execute("return !!window.webkit && !!document.getElementById('root');"))

    def test_08_link_opener(self):
        self.go_home()
        click = """
const [href, target, init, pageHandles] = arguments;
const a = document.createElement('a');
a.href = href;
if (target) a.target = target;
a.textContent = 'link';
if (pageHandles) a.addEventListener('click', (e) => e.preventDefault());
document.body.appendChild(a);
let taken = null;
// Runs after the opener; keeps the webview where it is whatever the opener decided.
const after = (e) => { taken = e.defaultPrevented; e.preventDefault(); };
window.addEventListener('click', after);
a.dispatchEvent(new MouseEvent('click', Object.assign({bubbles: true, cancelable: true, composed: true}, init)));
window.removeEventListener('click', after);
a.remove();
return taken;
"""
        cases = [
            # href, target, event options, page handles the click, opened by the system
            ("https://example.com/blank", "_blank", {}, False, True),
            ("http://example.com/ctrl", "", {"ctrlKey": True}, False, True),
            ("mailto:shop@example.com", "", {"shiftKey": True}, False, True),
            ("tel:+639171234567", "_blank", {}, False, True),
            ("https://example.com/plain", "", {}, False, False),
            ("https://example.com/alt", "_blank", {"altKey": True}, False, False),
            ("https://example.com/meta", "_blank", {"metaKey": True, "ctrlKey": True}, False, False),
            ("https://example.com/middle", "_blank", {"button": 1}, False, False),
            ("https://example.com/handled", "_blank", {}, True, False),
            ("ftp://example.com/file", "_blank", {}, False, False),
            ("app://localhost/inside", "_blank", {}, False, False),
        ]
        for href, target, init, page_handles, opened in cases:
            with self.subTest(href=href):
                taken = self.wd.execute(click, href, target, init, page_handles)
                if not page_handles:
                    self.assertEqual(taken, opened)
        want = sorted(c[0] for c in cases if c[4])
        end = time.time() + 15
        got = []
        while time.time() < end:
            if os.path.exists(self.opened_log):
                with open(self.opened_log) as f:
                    got = sorted(line.strip() for line in f if line.strip())
                if len(got) >= len(want):
                    break
            time.sleep(0.2)
        time.sleep(0.5)
        with open(self.opened_log) as f:
            got = sorted(line.strip() for line in f if line.strip())
        self.assertEqual(got, [re.sub(r"^(https?://example\.com)$", r"\1/", u) for u in want])

    def test_09_start_up_failures_stop_the_program_with_their_message(self):
        with tempfile.TemporaryDirectory() as tmp:
            not_a_folder = os.path.join(tmp, "file")
            open(not_a_folder, "w").close()
            db_is_folder = os.path.join(tmp, "data")
            os.makedirs(os.path.join(db_is_folder, "com.korvane.point.of.sale", "korvane_pos.db"))
            no_dirs = {k: v for k, v in self.env.items() if k not in ("XDG_DATA_HOME", "HOME")}
            cases = [
                # environment, arguments, start of the message on standard error
                ({k: v for k, v in self.env.items() if k != "DISPLAY"}, [], "error: cannot open display"),
                (self.env, ["--no-such-option"], "error: unknown option --no-such-option"),
                (no_dirs, [], "Failed to get app dir: unknown path"),
                (dict(self.env, XDG_DATA_HOME=not_a_folder), [], "Failed to create app dir: "),
                (dict(self.env, XDG_DATA_HOME=db_is_folder), [], "DB failed: "),
            ]
            for env, args, message in cases:
                with self.subTest(message=message):
                    run = subprocess.run([PROGRAM, *args], env=env, capture_output=True, text=True, timeout=60)
                    self.assertEqual(run.returncode, 1)
                    self.assertIn(message, run.stderr)
                    lines = [line for line in run.stderr.splitlines() if line.startswith(message)]
                    self.assertEqual(len(lines), 1, run.stderr)

    def test_10_the_web_process_loads_the_programs_extension(self):
        self.go_home()
        extension = os.path.realpath(os.path.join(os.path.dirname(PROGRAM), "web-extensions",
                                                  "libkorvane-web-extension.so"))
        web_processes = [pid for pid in descendants(self.driver_process.pid) if process_name(pid) == "WebKitWebProces"]
        self.assertTrue(web_processes)
        for pid in web_processes:
            with open(f"/proc/{pid}/maps") as f:
                self.assertIn(extension, f.read())


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def descendants(pid):
    """The processes below pid, at any depth."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    children.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], list(children.get(pid, []))
    while todo:
        child = todo.pop()
        found.append(child)
        todo.extend(children.get(child, []))
    return found


if __name__ == "__main__":
    unittest.main(verbosity=2)
