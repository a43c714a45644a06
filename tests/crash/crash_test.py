"""kill -9 while every kind of write is under way: the database file stays whole, and each write that
was answered is stored exactly once (one that was not answered is stored once or not at all).

Writes run through korvane-bridge's command line (checkout, kiosk orders, refunds, exchanges, cash
movements, held drafts, backup imports) and, at the same time, as kiosk orders over the LAN API. The
program is killed at a random moment, restarted on the same data folder, and killed again."""
import http.client
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ports import free_port  # noqa: E402,F401

BRIDGE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/korvane-bridge"
ROUNDS = 8


class Round:
    """One life of the program: writes until it is killed."""

    def __init__(self, home, number, import_dir):
        self.number = number
        self.import_dir = import_dir
        self.api_port = free_port()
        env = dict(os.environ, XDG_DATA_HOME=home)
        self.proc = subprocess.Popen(
            [BRIDGE, "--lan-port", str(self.api_port), "--kiosk-port", str(free_port())],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.sent = []      # (kind, marker) of every command line written
        self.answered = []  # (kind, marker) of every write answered with ok
        self.lan_sent = []
        self.lan_answered = []
        self.stop = threading.Event()
        self.writing = threading.Event()  # set at the first answered write

    def command(self, kind, marker, i):
        if kind == "checkout":
            return {"cmd": "process_checkout", "args": {"request": {
                "payment_method_code": "cash", "amount_paid": 100, "notes": marker,
                "lines": [{"item_id": 1, "quantity": 1}]}}}
        if kind == "kiosk_order":
            return {"cmd": "create_kiosk_order", "args": {"request": {
                "session_id": "S-1", "notes": marker, "lines": [{"item_id": 1, "quantity": 1}]}}}
        if kind == "refund":
            return {"cmd": "create_refund_request", "args": {"input": {
                "transaction_id": self.number * 100000 + i, "reference": "R", "refund_amount": 1,
                "reason": marker, "notes": None}}}
        if kind == "exchange":
            return {"cmd": "create_exchange_request", "args": {"input": {
                "transaction_id": self.number * 100000 + i, "reference": "R", "exchange_value": 1,
                "reason": marker, "notes": None}}}
        if kind == "cash_movement":
            return {"cmd": "create_cash_movement", "args": {"input": {
                "movement_type": "pay_in", "amount": 5, "reason": marker, "notes": None}}}
        if kind == "held_draft":
            return {"cmd": "create_held_order_draft", "args": {"input": {
                "name": marker, "total": 10, "amount_paid": 0, "payment_method_code": "cash",
                "payment_reference": None, "kiosk_session_id": None, "lines": []}}}
        if kind == "import":
            path = os.path.join(self.import_dir, marker + ".json")
            rows = [{"id": k + 1, "name": f"{marker}/{k}"} for k in range(50)]
            with open(path, "w") as f:
                json.dump({"schema_version": 12, "exported_at_unix_ms": 1, "tables": {"suppliers": rows}}, f)
            return {"cmd": "import_system_backup", "args": {"filePath": path}}
        raise AssertionError(kind)

    def run_commands(self):
        kinds = ["checkout", "kiosk_order", "refund", "exchange", "cash_movement", "held_draft", "import"]
        i = 0
        try:
            while not self.stop.is_set():
                kind = kinds[i % len(kinds)]
                marker = f"r{self.number}-{kind}-{i}"
                line = json.dumps(self.command(kind, marker, i)) + "\n"
                self.sent.append((kind, marker))
                self.proc.stdin.write(line.encode())
                self.proc.stdin.flush()
                answer = self.proc.stdout.readline()
                if not answer:
                    return
                reply = json.loads(answer)
                if not reply["ok"]:
                    raise AssertionError(f"{marker}: {reply['error']}")
                self.answered.append((kind, marker))
                self.writing.set()
                i += 1
        except (BrokenPipeError, ValueError, OSError):
            return

    def run_lan_orders(self):
        i = 0
        while not self.stop.is_set():
            marker = f"r{self.number}-lan-{i}"
            body = json.dumps({"session_id": "S-2", "notes": marker, "lines": [{"item_id": 1, "quantity": 1}]})
            try:
                conn = http.client.HTTPConnection("127.0.0.1", self.api_port, timeout=5)
                self.lan_sent.append(marker)
                conn.request("POST", "/api/kiosk/orders", body=body, headers={"Content-Type": "application/json"})
                res = conn.getresponse()
                reply = json.loads(res.read())
                if "order" not in reply:
                    raise AssertionError(f"{marker}: {reply}")
                self.lan_answered.append(marker)
            except ConnectionRefusedError:
                self.lan_sent.pop()
                time.sleep(0.02)  # not listening yet
            except (OSError, http.client.HTTPException, ValueError):
                if self.proc.poll() is not None:
                    return
            i += 1

    def live_and_die(self, lifetime):
        """Killed `lifetime` seconds after its first answered write (start-up takes longer on a busy machine)."""
        threads = [threading.Thread(target=self.run_commands), threading.Thread(target=self.run_lan_orders)]
        for t in threads:
            t.start()
        self.writing.wait(timeout=60)
        time.sleep(lifetime)
        os.kill(self.proc.pid, signal.SIGKILL)
        self.proc.wait()
        self.stop.set()
        for t in threads:
            t.join()
        self.proc.stdin.close()
        self.proc.stdout.close()


WHERE = {
    "checkout": ("sales_transactions", "notes"),
    "kiosk_order": ("kiosk_orders", "notes"),
    "refund": ("refund_requests", "reason"),
    "exchange": ("exchange_requests", "reason"),
    "cash_movement": ("cash_movements", "reason"),
    "held_draft": ("held_order_drafts", "name"),
    "lan": ("kiosk_orders", "notes"),
}


class KillNine(unittest.TestCase):
    def test_every_write_survives_kill_nine(self):
        rng = random.Random(int(os.environ.get("KORVANE_CRASH_SEED", "1422")))
        with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory() as imports:
            db_path = os.path.join(home, "com.korvane.point.of.sale", "korvane_pos.db")
            # First start: the database is made; then a store and an item with ample stock.
            first = subprocess.run([BRIDGE], input=b'{"cmd":"list_system_backups"}\n', capture_output=True,
                                   env=dict(os.environ, XDG_DATA_HOME=home), timeout=60)
            self.assertEqual(first.returncode, 0, first.stderr)
            with sqlite3.connect(db_path) as db:
                db.execute("INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'Crash Shop', 1)")
                db.execute("INSERT INTO inventory_items (id, name, unit, stock_qty, price) "
                           "VALUES (1, 'Tea', 'cup', 1000000000, 10)")
            db.close()

            total_answered = 0
            for number in range(ROUNDS):
                life = Round(home, number, imports)
                life.live_and_die(rng.uniform(0.4, 1.5))
                answered = life.answered + [("lan", m) for m in life.lan_answered]
                sent = life.sent + [("lan", m) for m in life.lan_sent]
                total_answered += len(answered)
                print(f"round {number}: {len(life.answered)} commands and {len(life.lan_answered)} LAN orders "
                      f"answered before the kill", file=sys.stderr)
                with self.subTest(round=number):
                    self.check(db_path, answered, sent)
            # The program was really writing when it was killed.
            self.assertGreater(total_answered, ROUNDS * 10)

    def check(self, db_path, answered, sent):
        db = sqlite3.connect(db_path)
        try:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            done = set(answered)
            for kind, marker in sent:
                if kind == "import":
                    continue
                table, column = WHERE[kind]
                count = db.execute(f"SELECT COUNT(*) FROM {table} WHERE {column} = ?", (marker,)).fetchone()[0]
                if (kind, marker) in done:
                    self.assertEqual(count, 1, marker)
                else:
                    self.assertLessEqual(count, 1, marker)
            # Imports: the suppliers are exactly the rows of one file, and no older file than the last
            # answered one.
            imports = [m for k, m in sent if k == "import"]
            answered_imports = [m for k, m in answered if k == "import"]
            names = [r[0] for r in db.execute("SELECT name FROM suppliers ORDER BY id")]
            if imports and names:
                marker = names[0].split("/")[0]
                self.assertEqual(names, [f"{marker}/{k}" for k in range(50)])
                if answered_imports:
                    self.assertIn(marker, imports)
                    self.assertGreaterEqual(imports.index(marker), imports.index(answered_imports[-1]))
            elif answered_imports:
                self.fail("an answered import left no suppliers")
        finally:
            db.close()


if __name__ == "__main__":
    unittest.main()
