"""The LAN API beside hostile clients on the same network: kiosks on other addresses keep ordering.

Every client is on loopback; 127.0.0.x addresses stand for distinct machines. Each case prints what the
honest kiosks saw: orders answered 200 out of those sent, and the 99th percentile and slowest answer.
"""
import glob
import http.client
import os
import resource
import sqlite3
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_clients import (ATTACKS, Bridge, Phones, closed_by_server, percentile,  # noqa: E402
                             raw_connection, read_answer, rss_mib, start_bridge_item)

BRIDGE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/korvane-bridge"


def kiosks(port, item_id, count=20, orders=5, first_address=100, fresh_connections=False):
    """Kiosks on their own addresses placing orders (no polls); each order timed from request to answer."""
    return Phones(port, item_id, count=count, rounds=orders, first_address=first_address,
                  fresh_connections=fresh_connections, polls=False)


class HostileClients(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        want = 12000
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < want:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))
        cls.data = tempfile.TemporaryDirectory()
        cls.server = Bridge(BRIDGE, cls.data.name)
        cls.bridge, cls.port = cls.server.process, cls.server.port
        cls.item_id, cls.picture = start_bridge_item(cls.call)
        cls.database = glob.glob(os.path.join(cls.data.name, "*", "korvane_pos.db"))[0]

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.data.cleanup()

    @classmethod
    def call(cls, cmd, args=None):
        return cls.server.call(cmd, args)

    def test_bodies_that_never_come_hold_nothing_back(self):
        # 200 connections on four addresses send the head of a big order and then nothing.
        heads = []
        for i in range(200):
            framing = "Transfer-Encoding: chunked" if i % 2 else "Content-Length: 2097152"
            s = raw_connection(self.port, f"127.0.0.{2 + i % 4}")
            s.sendall(f"POST /api/kiosk/orders HTTP/1.1\r\nHost: pc\r\nContent-Type: application/json\r\n"
                      f"{framing}\r\n\r\n".encode())
            heads.append(s)
        started = time.monotonic()
        placed = kiosks(self.port, self.item_id).run()
        print("\n" + placed.summary("200 stalled bodies"), flush=True)
        self.assertEqual(placed.answered, placed.sent)
        self.assertLess(placed.slowest("orders"), 1.0)
        # A body that makes no progress is dropped with its connection.
        closed = sum(closed_by_server(s, max(0.1, started + 8 - time.monotonic())) for s in heads)
        print(f"stalled connections closed by the server within 8 s: {closed}/200", flush=True)
        self.assertEqual(closed, 200)
        for s in heads:
            s.close()

    def test_one_address_cannot_take_every_connection(self):
        # One address opens 3,000 connections and holds them, and another reconnects as fast as it can.
        held, refused = [], 0
        for _ in range(3000):
            try:
                held.append(raw_connection(self.port, "127.0.0.6"))
            except OSError:
                refused += 1
        stop = threading.Event()
        flood = {"connections": 0}

        def reconnect():
            while not stop.is_set():
                try:
                    raw_connection(self.port, "127.0.0.7", timeout=1).close()
                    flood["connections"] += 1
                except OSError:
                    pass

        flooder = threading.Thread(target=reconnect)
        flooder.start()
        try:
            placed = kiosks(self.port, self.item_id, first_address=130, fresh_connections=True).run()
        finally:
            stop.set()
            flooder.join()
        kept = sum(not closed_by_server(s, 0.01) for s in held)
        print("\n" + placed.summary(f"one address holding {kept} of 3000 connections, another reconnecting "
                                     f"{flood['connections']} times"), flush=True)
        self.assertEqual(placed.answered, placed.sent)
        self.assertLess(placed.slowest("orders"), 1.0)
        self.assertLessEqual(kept, 2048)
        for s in held:
            s.close()

    def test_requests_are_read_as_http_1_1_reads_them(self):
        cases = [
            ("no Host", "GET /api/ping HTTP/1.1\r\n\r\n", 400, True),
            ("two Host fields", "GET /api/ping HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, True),
            ("absolute-form target", "GET http://pc.test:1422/api/ping HTTP/1.1\r\nHost: pc.test\r\n\r\n", 200, False),
            ("HTTP/1.0 without Host", "GET /api/ping HTTP/1.0\r\n\r\n", 200, True),
            ("coding list", "POST /api/kiosk/orders HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                            "Transfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n", 400, True),
            ("folded coding", "POST /api/kiosk/orders HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                              "Transfer-Encoding: chunked\r\n identity\r\n\r\n0\r\n\r\n", 400, True),
            ("coding given twice", "POST /api/kiosk/orders HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                                   "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
             400, True),
            # A transfer coding in HTTP/1.0 is faulty framing: the request is answered, the connection closed.
            ("HTTP/1.0 keep-alive, chunked", "POST /api/kiosk/orders HTTP/1.0\r\nConnection: keep-alive\r\n"
                                             "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                                             "2\r\n{}\r\n0\r\n\r\n", 422, True),
            ("HTTP/1.0 keep-alive", "GET /api/ping HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, False),
            ("Host that is no host", "GET /api/ping HTTP/1.1\r\nHost: a b/c\r\n\r\n", 400, True),
            ("Host with a slash", "GET /api/ping HTTP/1.1\r\nHost: pc/x\r\n\r\n", 400, True),
            ("Host with an IPv6 literal and port", "GET /api/ping HTTP/1.1\r\nHost: [::1]:1422\r\n\r\n", 200, False),
            ("empty Host", "GET /api/ping HTTP/1.1\r\nHost:\r\n\r\n", 200, False),
        ]
        for name, request, status, closes in cases:
            with self.subTest(name), raw_connection(self.port, "127.0.0.8") as s:
                s.sendall(request.encode())
                answer = read_answer(s)
                self.assertIsNotNone(answer)
                self.assertEqual(answer[0], status)
                if status == 200:
                    self.assertEqual(answer[1], b'{"status":"ok"}')
                self.assertEqual(closed_by_server(s, 3), closes)

    def test_reads_go_on_while_another_program_holds_the_write_lock(self):
        other = sqlite3.connect(self.database, isolation_level=None, timeout=0)
        other.execute("BEGIN EXCLUSIVE")
        try:
            placed = kiosks(self.port, self.item_id, count=8, orders=1, first_address=170)
            orders = threading.Thread(target=placed.run)
            orders.start()
            time.sleep(0.3)
            counter, polls = [], []
            poll = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10, source_address=("127.0.0.9", 0))
            while orders.is_alive() and len(counter) < 20:
                t = time.monotonic()
                self.call("list_kiosk_orders", {"limit": 5})
                counter.append(time.monotonic() - t)
                t = time.monotonic()
                poll.request("GET", "/api/kiosk/session/S-0/receipt")
                self.assertEqual(poll.getresponse().read(), b'{"receipt":null}')
                polls.append(time.monotonic() - t)
                time.sleep(0.1)
            waiting_during_reads = orders.is_alive()
            orders.join()
        finally:
            other.execute("ROLLBACK")
            other.close()
        print(f"\nwrite lock held elsewhere: counter reads p99 {percentile(counter, 0.99) * 1000:.1f} ms, "
              f"kiosk receipt polls p99 {percentile(polls, 0.99) * 1000:.1f} ms over {len(counter)} rounds; "
              f"orders refused after {min(placed.latencies):.1f}-{max(placed.latencies):.1f} s", flush=True)
        self.assertTrue(waiting_during_reads)
        self.assertEqual(len(counter), 20)
        self.assertLess(max(counter + polls), 1.0)
        self.assertEqual(placed.answered, 0)


    def test_honest_phones_are_served_beside_every_attack(self):
        # Each attack runs while 10 phones on other addresses order and poll their receipts; what each phone
        # and each attacker saw is printed (bench/lan_abuse.py times the same cases against the 1 s goal).
        context = {"database": self.database, "item_id": self.item_id, "picture": self.picture}
        for name, start, head_start in ATTACKS:
            with self.subTest(name):
                before = rss_mib(self.bridge.pid)
                attack = start(self.port, context)
                time.sleep(head_start)
                phones = Phones(self.port, self.item_id, first_address=200, fresh_connections="idle" in name).run()
                outcome = attack.stop()
                print(f"\n{phones.summary(name)}; attack saw {outcome}; "
                      f"server memory {before:.0f} -> {rss_mib(self.bridge.pid):.0f} MiB", flush=True)
                self.assertEqual(phones.answered, phones.sent)
                self.check_outcome(name, outcome)

    def check_outcome(self, name, outcome):
        if name == "deep nesting":
            self.assertGreater(outcome.get("answered 400", 0), 0)
            self.assertNotIn("answered 200", outcome)
        elif name.startswith("endless"):
            self.assertEqual(outcome["status"], 400 if "chunk" in name else 431)
            # Refused after a few kilobytes: what was sent is what the sockets held and the server drained.
            self.assertLess(outcome["sent"], 32 * 1024 * 1024)
        elif name.startswith("another program"):
            self.assertEqual(outcome["writes waiting when the lock was let go"], 6)
            self.assertEqual(outcome.get("writes answered 200", 0), 6)
        elif name.startswith("a rush"):
            self.assertEqual(outcome.get("placed", 0), 40)
            self.assertEqual(outcome.get("busy refusals", 0), outcome.get("busy refusals in JSON", 0))
        elif "picture" in name:
            self.assertGreater(outcome.get("answered 304", 0), 0)
            self.assertGreater(outcome.get("answered 200", 0), 0)
            self.assertNotIn("failed", outcome)


if __name__ == "__main__":
    unittest.main(verbosity=2)
