"""korvane-bridge serves the LAN API and the kiosk page on the ports it is given."""
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import free_port  # noqa: E402,F401

BRIDGE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/korvane-bridge"


def request(port, method, path, body=None, headers=None):
    # The bridge may take a while to listen on a busy machine.
    for _ in range(400):
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            conn.request(method, path, body=body, headers=headers or {})
            res = conn.getresponse()
            return res.status, res.getheader("Content-Type") or "", res.read()
        except ConnectionRefusedError:
            time.sleep(0.05)
    raise AssertionError(f"nothing listens on port {port}")


class LanServers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = tempfile.TemporaryDirectory()
        cls.api_port, cls.page_port = free_port(), free_port()
        env = dict(os.environ, XDG_DATA_HOME=cls.data.name)
        cls.bridge = subprocess.Popen(
            [BRIDGE, "--lan-port", str(cls.api_port), "--kiosk-port", str(cls.page_port)],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)

    @classmethod
    def tearDownClass(cls):
        cls.bridge.stdin.close()
        cls.bridge.wait(timeout=30)
        cls.data.cleanup()

    def test_kiosk_page_answers_index_html(self):
        for path in ("/kiosk?mode=customer", "/kiosk?mode=secure&session=x", "/"):
            status, ctype, body = request(self.page_port, "GET", path)
            self.assertEqual(status, 200, path)
            self.assertTrue(ctype.startswith("text/html"), ctype)
            self.assertIn(b'id="root"', body)
        status, _, _ = request(self.page_port, "POST", "/kiosk", body=b"x")
        self.assertEqual(status, 405)

    def test_api_answers_on_its_port(self):
        status, ctype, body = request(self.api_port, "GET", "/api/store-info")
        self.assertEqual((status, ctype, body), (200, "application/json", b'{"store_name":"Korvane Store"}'))
        # The page server serves no API.
        status, ctype, _ = request(self.page_port, "GET", "/api/store-info")
        self.assertTrue(ctype.startswith("text/html"))

    def test_every_descriptor_is_closed_on_exec(self):
        # What the program starts (the window's web processes) inherits none of its files or sockets: the
        # database, the listening ports and the kiosks' connections stay with it. 0-2 are the standard ones.
        request(self.api_port, "GET", "/api/store-info")
        held = [http.client.HTTPConnection("127.0.0.1", port, timeout=10) for port in (self.api_port, self.page_port)]
        for conn in held:
            conn.request("GET", "/api/ping")
            conn.getresponse().read()
        opened = {}
        for fd in os.listdir(f"/proc/{self.bridge.pid}/fd"):
            if int(fd) <= 2:
                continue
            with open(f"/proc/{self.bridge.pid}/fdinfo/{fd}") as info:
                flags = int(next(line for line in info if line.startswith("flags:")).split()[1], 8)
            opened[os.readlink(f"/proc/{self.bridge.pid}/fd/{fd}")] = bool(flags & os.O_CLOEXEC)
        for conn in held:
            conn.close()
        self.assertTrue(any(name.endswith("korvane_pos.db") for name in opened), opened)
        self.assertGreaterEqual(sum(name.startswith("socket:") for name in opened), 4, opened)
        self.assertEqual([name for name, cloexec in opened.items() if not cloexec], [])


if __name__ == "__main__":
    unittest.main()
