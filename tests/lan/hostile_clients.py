"""Honest phones and hostile clients of the LAN API, for the hostile clients test and its bench.

Every client is on loopback; 127.0.0.x addresses stand for distinct machines. An attack is started with
`start(port, context)` and answers an object whose `stop()` ends it and whose `outcome` tells what the
attacker saw. Every attack is bounded in connections, bytes and time, and ends by itself.
"""
import http.client
import json
import os
import socket
import subprocess
import sys
import sqlite3
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import free_port  # noqa: E402,F401

ORDER_CONTENT = {"Content-Type": "application/json"}


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p))] if ordered else 0.0


def raw_connection(port, address, timeout=5.0):
    s = socket.socket()
    s.settimeout(timeout)
    s.bind((address, 0))
    s.connect(("127.0.0.1", port))
    return s


def read_head(sock):
    """Status and header fields (names in lower case) of one answer, and what followed; None when the
    connection ended first."""
    data = b""
    while b"\r\n\r\n" not in data:
        piece = sock.recv(65536)
        if not piece:
            return None
        data += piece
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return int(lines[0].split()[1]), fields, rest


def read_answer(sock):
    """Status and body of one answer (Content-Length framed); None when the connection ended first."""
    head = read_head(sock)
    if head is None:
        return None
    status, fields, body = head
    length = int(fields.get("content-length", "0"))
    while len(body) < length:
        piece = sock.recv(65536)
        if not piece:
            break
        body += piece
    return status, body


def closed_by_server(sock, within):
    sock.settimeout(within)
    try:
        while True:
            if not sock.recv(65536):
                return True
    except (ConnectionResetError, BrokenPipeError):
        return True
    except OSError:
        return False


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Phones:
    """Honest phones, each on its own address: an order, then a receipt poll, `rounds` times, over one
    kept-alive connection (or a fresh one per request); `orders` or `polls` off leaves that step out. Each
    request is timed from sending to answer."""

    def __init__(self, port, item_id, count=10, rounds=5, first_address=100, fresh_connections=False,
                 pause=0.1, orders=True, polls=True):
        self.port, self.item_id, self.count, self.rounds = port, item_id, count, rounds
        self.first_address, self.fresh, self.pause = first_address, fresh_connections, pause
        self.orders, self.polls = orders, polls
        self.latencies, self.answered, self.sent = [], 0, 0
        self.by_kind = {"orders": [], "polls": []}
        self.lock = threading.Lock()

    def _request(self, conn, method, path, body, check):
        started = time.monotonic()
        ok = False
        try:
            conn.request(method, path, body=body, headers=ORDER_CONTENT if body else {})
            res = conn.getresponse()
            ok = res.status == 200 and check(json.loads(res.read()))
        except (OSError, http.client.HTTPException, ValueError):
            conn.close()
        with self.lock:
            self.sent += 1
            self.answered += ok
            self.latencies.append(time.monotonic() - started)
            self.by_kind["orders" if method == "POST" else "polls"].append(self.latencies[-1])

    def _one(self, index):
        address = f"127.0.0.{self.first_address + index}"
        session = f"S-{self.first_address + index}"
        body = json.dumps({"session_id": session, "lines": [{"item_id": self.item_id, "quantity": 1}]})
        conn = None
        for _ in range(self.rounds):
            steps = []
            if self.orders:
                steps.append(("POST", "/api/kiosk/orders", body, lambda a: "order" in a))
            if self.polls:
                steps.append(("GET", f"/api/kiosk/session/{session}/receipt", None, lambda a: "receipt" in a))
            for method, path, payload, check in steps:
                if conn is None or self.fresh:
                    conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10,
                                                      source_address=(address, 0))
                self._request(conn, method, path, payload, check)
                if self.fresh:
                    conn.close()
            time.sleep(self.pause)
        if conn is not None:
            conn.close()

    def run(self):
        threads = [threading.Thread(target=self._one, args=(i,)) for i in range(self.count)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return self

    def slowest(self, kind):
        return max(self.by_kind[kind], default=0.0)

    def summary(self, case):
        ms = lambda s: f"{s * 1000:.1f} ms"
        parts = [f"{kind} p50 {ms(percentile(times, 0.5))}, p99 {ms(percentile(times, 0.99))}, "
                 f"slowest {ms(max(times, default=0))}" for kind, times in self.by_kind.items() if times]
        return f"{case}: {self.answered}/{self.sent} honest requests answered 200; " + "; ".join(parts)


class Attack:
    """Threads that run `body(stop_event)` until stopped (or until they end by themselves)."""

    def __init__(self, bodies):
        self.stop_event = threading.Event()
        self.outcome = {}
        self.lock = threading.Lock()
        self.threads = [threading.Thread(target=b, args=(self,), daemon=True) for b in bodies]
        for t in self.threads:
            t.start()

    def count(self, key, n=1):
        with self.lock:
            self.outcome[key] = self.outcome.get(key, 0) + n

    def stopped(self):
        return self.stop_event.is_set()

    def stop(self):
        self.stop_event.set()
        for t in self.threads:
            t.join(timeout=30)
        return self.outcome


def post_head(length=None, chunked=False):
    framing = "Transfer-Encoding: chunked" if chunked else f"Content-Length: {length}"
    return (f"POST /api/kiosk/orders HTTP/1.1\r\nHost: pc\r\nContent-Type: application/json\r\n"
            f"{framing}\r\n\r\n").encode()


def deep_nesting(port, context, addresses=4, per_address=8, size=2 * 1024 * 1024):
    """Orders of 2 MiB of nested '[' from 4 addresses, 8 connections each, sent again and again."""
    body = b"[" * (size // 2) + b"]" * (size // 2)

    def sender(address):
        def run(attack):
            while not attack.stopped():
                try:
                    with raw_connection(port, address, timeout=10) as s:
                        s.sendall(post_head(len(body)) + body)
                        answer = read_answer(s)
                        attack.count(f"answered {answer[0]}" if answer else "closed")
                except OSError:
                    attack.count("closed")
        return run

    return Attack([sender(f"127.0.0.{10 + a}") for a in range(addresses) for _ in range(per_address)])


def endless_line(port, context, kind):
    """One chunked order whose chunk-size line ('chunk'), or trailer ('trailer'), never ends: sent until the
    server answers, at most 322 MiB. The outcome holds the answer and the bytes sent before it."""
    piece = (b"0" * 65536) if kind == "chunk" else (b"X-Trailer: " + b"t" * 1000 + b"\r\n") * 64
    start = b"" if kind == "chunk" else b"0\r\n"

    def run(attack):
        sent = 0
        with raw_connection(port, "127.0.0.20", timeout=10) as s:
            s.sendall(post_head(chunked=True) + start)
            try:
                while sent < 322 * 1024 * 1024 and not attack.stopped():
                    s.sendall(piece)
                    sent += len(piece)
                    try:
                        s.setblocking(False)
                        if s.recv(1, socket.MSG_PEEK):
                            break
                    except BlockingIOError:
                        pass
                    finally:
                        s.setblocking(True)
            except OSError:
                pass
            answer = read_answer(s) if not attack.stopped() else None
            attack.outcome["status"] = answer[0] if answer else None
            attack.outcome["sent"] = sent

    return Attack([run])


def stalled_bodies(port, context, addresses=4, per_address=8, size=2 * 1024 * 1024):
    """4 addresses x 8 connections that send all but the last byte of a 2 MiB order and then one byte now
    and then, never finishing; a connection the server drops or refuses is opened again."""

    def holder(address):
        def run(attack):
            s = None
            while not attack.stopped():
                try:
                    if s is None:
                        s = raw_connection(port, address, timeout=10)
                        s.sendall(post_head(size) + b" " * (size - 1024))
                        attack.count("bodies started")
                    s.sendall(b" ")
                    attack.stop_event.wait(1.0)
                    s.setblocking(False)
                    try:
                        if s.recv(65536) == b"":
                            raise OSError("closed")
                        attack.count("refused")
                        raise OSError("answered")
                    except BlockingIOError:
                        pass
                    finally:
                        s.setblocking(True)
                except OSError:
                    if s is not None:
                        s.close()
                    s = None
                    attack.stop_event.wait(0.2)
            if s is not None:
                s.close()
        return run

    return Attack([holder(f"127.0.0.{30 + a}") for a in range(addresses) for _ in range(per_address)])


def idle_crowd(port, context, addresses=30, total=10000):
    """30 addresses open ~10,000 connections that never send a byte, and open again what the server closes."""
    per_address = total // addresses

    def crowd(address):
        def run(attack):
            held = []
            while not attack.stopped():
                while len(held) < per_address and not attack.stopped():
                    try:
                        held.append(raw_connection(port, address, timeout=2))
                    except OSError:
                        attack.count("refused at connect")
                        break
                attack.stop_event.wait(0.5)
                alive = []
                for s in held:
                    s.setblocking(False)
                    try:
                        if s.recv(1) == b"":
                            raise ConnectionResetError
                        alive.append(s)
                    except BlockingIOError:
                        alive.append(s)
                    except OSError:
                        s.close()
                        attack.count("closed by the server")
                held = alive
                with attack.lock:
                    attack.outcome[address] = len(held)
            for s in held:
                s.close()
        return run

    return Attack([crowd(f"127.0.1.{1 + a}") for a in range(addresses)])


def lock_holder(port, context, seconds=3.0, acks=5):
    """Another program holds the database's write lock for 3 s while kiosks acknowledge their receipts and
    check a PIN (both write): the outcome says whether those writes were still waiting when the honest
    phones were done."""
    database = context["database"]

    def run(attack):
        other = sqlite3.connect(database, isolation_level=None, timeout=0)
        other.execute("BEGIN EXCLUSIVE")
        writers = []

        def write(index, path):
            try:
                with raw_connection(port, f"127.0.0.{40 + index}", timeout=15) as s:
                    s.sendall(f"GET {path} HTTP/1.1\r\nHost: pc\r\n\r\n".encode())
                    answer = read_answer(s)
                    attack.count(f"writes answered {answer[0]}" if answer else "writes unanswered")
            except OSError:
                attack.count("writes unanswered")

        for i in range(acks):
            writers.append(threading.Thread(target=write, args=(i, f"/api/kiosk/session/W-{i}/receipt/ack?reference=R")))
        writers.append(threading.Thread(target=write, args=(acks, "/api/kiosk/security/verify?pin=0000")))
        for t in writers:
            t.start()
        attack.stop_event.wait(seconds)
        attack.outcome["writes waiting when the lock was let go"] = sum(t.is_alive() for t in writers)
        other.execute("ROLLBACK")
        other.close()
        for t in writers:
            t.join(timeout=15)

    return Attack([run])


def rush(port, context, orders=40, address="127.0.0.60"):
    """40 kiosks behind one address (a guest network) order at once, and, as the kiosk page does, send an
    order again after the wait a 503 asks for. The outcome counts the orders placed and the refusals seen."""
    body = json.dumps({"session_id": "S-rush", "lines": [{"item_id": context["item_id"], "quantity": 1}]})
    go = threading.Barrier(orders)

    def kiosk(attack):
        try:
            go.wait(timeout=10)
        except threading.BrokenBarrierError:
            pass
        for _ in range(20):
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=15, source_address=(address, 0))
            try:
                conn.request("POST", "/api/kiosk/orders", body=body, headers=ORDER_CONTENT)
                res = conn.getresponse()
                answer = res.read()
                if res.status == 200 and "order" in json.loads(answer):
                    attack.count("placed")
                    return
                if res.status == 503 and res.getheader("Retry-After"):
                    fields = json.loads(answer)
                    attack.count("busy refusals")
                    if "error" in fields and res.getheader("Content-Type") == "application/json":
                        attack.count("busy refusals in JSON")
                    time.sleep(float(res.getheader("Retry-After")) + (hash(threading.get_ident()) % 500) / 1000)
                    continue
                attack.count(f"other {res.status}")
                return
            except (OSError, http.client.HTTPException, ValueError):
                attack.count("failed")
                time.sleep(0.5)
            finally:
                conn.close()

    return Attack([kiosk] * orders)


def picture_crowd(port, context, connections=40):
    """40 connections ask for a 3 MiB picture over and over, half of them naming its tag (304)."""
    address = context["picture"]
    tag = '"' + address.rsplit("/", 1)[1] + '"'

    def asker(index):
        def run(attack):
            conn = None
            while not attack.stopped():
                try:
                    if conn is None:
                        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=15,
                                                          source_address=(f"127.0.2.{1 + index % 4}", 0))
                    conn.request("GET", address, headers={"If-None-Match": tag} if index % 2 else {})
                    res = conn.getresponse()
                    res.read()
                    attack.count(f"answered {res.status}")
                except (OSError, http.client.HTTPException):
                    attack.count("failed")
                    if conn is not None:
                        conn.close()
                    conn = None
            if conn is not None:
                conn.close()
        return run

    return Attack([asker(i) for i in range(connections)])


# name, how the attack starts, and how long it runs before the honest phones come.
ATTACKS = [
    ("deep nesting", deep_nesting, 1.0),
    ("endless chunk-size line", lambda p, c: endless_line(p, c, "chunk"), 0.2),
    ("endless trailer", lambda p, c: endless_line(p, c, "trailer"), 0.2),
    ("stalled 2 MiB bodies from 4 addresses", stalled_bodies, 2.0),
    ("30 addresses holding ~10,000 idle connections", idle_crowd, 4.0),
    ("another program holding the write lock", lock_holder, 0.3),
    ("a rush of 40 orders from one address", rush, 0.0),
    ("40 connections asking for a 3 MiB picture", picture_crowd, 1.0),
]


def start_bridge_item(call):
    """The item the phones order, with a 3 MiB picture; answers (item id, picture address)."""
    picture = "data:image/jpeg;base64," + "A" * (4 * 1024 * 1024)
    item = call("create_inventory_item", {"input": {
        "name": "Iced Latte", "category": "Drinks", "item_type": "retail", "sku": None, "barcode": None,
        "machine_part_id": None, "unit": "cup", "allows_decimal": False, "stock_qty": 20, "reorder_level": 0,
        "cost_price": 40, "price": 100, "allergens": None, "details_json": None,
        "image_urls_json": json.dumps([picture]), "show_on_kiosk": True, "hide_when_out_of_stock": False,
        "is_active": True}})
    return item["id"], json.loads(item["image_urls_json"])[0]


class Bridge:
    """korvane-bridge on a data folder with its LAN API on a free loopback port. A port taken by another
    program between the choice and the bind is given up for another."""

    def __init__(self, path, data_dir):
        for _ in range(5):
            self.port = free_port()
            self.process = subprocess.Popen(
                [path, "--lan-port", str(self.port), "--kiosk-port", str(free_port())],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=dict(os.environ, XDG_DATA_HOME=data_dir), text=True)
            status = {}
            for _ in range(200):
                status = self.call("get_kiosk_lan_status")
                if status["online"] or status["error"] not in (None, "LAN API has not started yet."):
                    break
                time.sleep(0.05)
            if status["online"]:
                return
            self.close()
        raise RuntimeError(f"the LAN API did not start: {status}")

    def call(self, cmd, args=None):
        self.process.stdin.write(json.dumps({"cmd": cmd, "args": args or {}}) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if not answer["ok"]:
            raise AssertionError(f"{cmd}: {answer['error']}")
        return answer["value"]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
