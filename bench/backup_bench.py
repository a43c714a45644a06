#!/usr/bin/env python3
"""Backup and restore of a shop: time, file size and peak memory of the program's export and import beside
plain-script floors, and how long LAN requests wait while an export runs.

Builds the shop with bench/build_shop.py (default: the two-year shop, 5,000 items of which 200 carry three
~150 KB photos, that is 600 photos, and 300,000 sales), adds an add-on whose photo was replaced after a sale
named it, then for the plain and the secure form:
  - export through korvane-bridge (peak memory over the running program, from /proc: VmHWM after the
    export less VmRSS before it, the peak reset just before), polling the LAN API meanwhile;
  - import the file into a fresh data folder through a new korvane-bridge (same figures), then checks that
    every backed-up table has the same rows and that the photos and the replaced add-on photo are served
    byte-identical by the LAN API;
  - the floors: a plain script that reads the same tables (pictures expanded) and writes JSON, and one that
    parses the file and inserts its rows in one transaction (their own peak memory).

Usage: bench/backup_bench.py [--bridge build/korvane-bridge] [--work DIR] [--items 5000] [--photo-every 25]
                             [--sales 300000] [--keep]
The acceptance shop: --items 120 --photo-every 1 --sales 40000.
"""
import argparse
import base64
import hashlib
import json
import os
import resource
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shop import Bridge, database_path, photo_jpeg, variant  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = ["store_settings", "inventory_items", "inventory_stock_movements", "catalog_categories", "catalog_modifiers",
          "catalog_modifier_options", "catalog_item_modifiers", "catalog_discounts", "catalog_charges", "suppliers",
          "purchase_orders", "purchase_order_lines", "payment_methods", "payment_qr_settings", "receipt_settings",
          "kiosk_security_logs", "kiosk_session_receipts", "sales_transactions", "sales_transaction_lines"]
STORE_COLUMNS = ["id", "store_name", "owner_name", "address", "barangay", "city", "province", "zip_code", "country",
                 "kiosk_enabled", "kiosk_show_on_login", "kiosk_display_config_json", "kiosk_screensaver_config_json"]
TOKEN = "bench-business-token"
STORE = {"storeName": "Fresh PC", "ownerName": "Owner", "address": "1 Main St", "barangay": "Centro",
         "city": "Marikina", "province": "Metro Manila", "zipCode": "1800", "country": "Philippines",
         "email": "owner@example.com", "password": "fresh-pc-2026", "pin": "4321", "systemToken": TOKEN}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def mib(kib):
    return kib / 1024


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Program:
    """korvane-bridge with its LAN API on a free loopback port."""

    def __init__(self, bridge, data_home):
        # A free port may be taken by someone else before the program binds it: then another one.
        for _ in range(5):
            self.port = free_port()
            self.bridge = Bridge(bridge, data_home, ["--lan-port", str(self.port)])
            self.bridge.call("get_backup_progress")
            for _ in range(50):
                try:
                    self.get("/api/ping")
                    return
                except OSError:
                    time.sleep(0.1)
            self.bridge.close()
        raise RuntimeError("the LAN API did not start")

    def get(self, path):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}{path}", timeout=30) as r:
            return r.read()

    def measured(self, cmd, args, poll_lan=False):
        """The answer, seconds, and peak memory (MiB) over the program's memory before the command."""
        pid = self.bridge.child.pid
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")  # resets the peak resident size
        before = status_kib(pid, "VmRSS")
        waits = []
        done = threading.Event()

        def poll():
            while not done.is_set():
                started = time.time()
                for path in ("/api/store-info", "/api/kiosk/catalog"):
                    self.get(path)
                waits.append((time.time() - started) / 2)
                time.sleep(0.05)

        poller = threading.Thread(target=poll) if poll_lan else None
        if poller:
            poller.start()
        started = time.time()
        value = self.bridge.call(cmd, args)
        seconds = time.time() - started
        done.set()
        if poller:
            poller.join()
        peak = status_kib(pid, "VmHWM")
        return value, seconds, mib(peak - before), (max(waits) if waits else None), len(waits)

    def close(self):
        self.bridge.close()


def add_replaced_addon(db_path):
    """An add-on option whose photo was replaced after a sale line named the old one."""
    photo = photo_jpeg()
    old = "data:image/jpeg;base64," + base64.b64encode(variant(photo, "addon-old")).decode()
    new = "data:image/jpeg;base64," + base64.b64encode(variant(photo, "addon-new")).decode()
    db = sqlite3.connect(db_path)
    for url in (old, new):
        db.execute("INSERT OR IGNORE INTO pictures (id, data_url) VALUES (?, ?)",
                   (hashlib.sha256(url.encode()).hexdigest(), url))
    address = lambda url: "/pictures/" + hashlib.sha256(url.encode()).hexdigest()  # noqa: E731
    db.execute("INSERT INTO catalog_modifiers (name) VALUES ('Toppings')")
    group = db.execute("SELECT MAX(id) FROM catalog_modifiers").fetchone()[0]
    db.execute("INSERT INTO catalog_modifier_options (modifier_id, name, price_delta, image_urls_json) "
               "VALUES (?, 'Cream', 10, json_array(?))", (group, address(new)))
    snapshot = json.dumps({"groups": [{"modifier_id": group, "selections": [
        {"name": "Cream", "image_urls_json": json.dumps([address(old)])}]}]})
    db.execute("UPDATE sales_transaction_lines SET modifiers_json = ? WHERE id = (SELECT MIN(id) FROM "
               "sales_transaction_lines)", (snapshot,))
    db.execute("UPDATE store_settings SET system_token = ?", (TOKEN,))
    db.commit()
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    return [hashlib.sha256(u.encode()).hexdigest() for u in (old, new)]


FLOOR_EXPORT = r"""
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
tables = json.loads(sys.argv[3]); store = json.loads(sys.argv[4])
pictures = dict(db.execute("SELECT id, data_url FROM pictures"))
def expand(text):
    if not text or "/pictures/" not in text: return text
    try: entries = json.loads(text)
    except ValueError: return text
    if not isinstance(entries, list): return text
    return json.dumps([pictures.get(e[10:], e) if isinstance(e, str) and e.startswith("/pictures/") else e for e in entries])
with open(sys.argv[2], "w") as out:
    out.write('{"schema_version": 12, "exported_at_unix_ms": 0, "tables": {')
    for n, table in enumerate(sorted(tables)):
        cur = db.execute(f'SELECT {", ".join(store) if table == "store_settings" else "*"} FROM "{table}"')
        names = [d[0] for d in cur.description]
        out.write((", " if n else "") + json.dumps(table) + ": [")
        for i, row in enumerate(cur):
            obj = dict(zip(names, row))
            if "image_urls_json" in obj: obj["image_urls_json"] = expand(obj["image_urls_json"])
            out.write((", " if i else "") + json.dumps(obj, sort_keys=True))
        out.write("]")
    out.write("}}")
"""

FLOOR_IMPORT = r"""
import json, sqlite3, sys
payload = json.load(open(sys.argv[2]))
db = sqlite3.connect(sys.argv[1])
db.execute("BEGIN IMMEDIATE")
for table, rows in payload["tables"].items():
    if table == "store_settings": continue
    db.execute(f'DELETE FROM "{table}"')
    groups = {}
    for row in rows:
        groups.setdefault(tuple(sorted(row)), []).append(row)
    for columns, group in groups.items():
        sql = f'INSERT INTO "{table}" ({", ".join(columns)}) VALUES ({", ".join("?" * len(columns))})'
        db.executemany(sql, [[json.dumps(r[c]) if isinstance(r[c], (dict, list)) else r[c] for c in columns] for r in group])
db.commit()
"""


def python_peak(script, *args):
    """Seconds and peak memory (MiB) of a floor script run in a child of its own."""
    wrapper = ("import resource, runpy, sys, time\n"
               "t = time.time()\n"
               "sys.argv = ['floor'] + sys.argv[1:]\n"
               f"exec(compile({script!r}, 'floor', 'exec'))\n"
               "print(time.time() - t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n")
    base = subprocess.run([sys.executable, "-c", "import resource; print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)"],
                          capture_output=True, text=True)
    child = subprocess.run([sys.executable, "-c", wrapper, *args], capture_output=True, text=True)
    if child.returncode != 0:
        raise RuntimeError(child.stderr)
    seconds, peak = child.stdout.split()[-2:]
    return float(seconds), mib(int(peak) - int(base.stdout))


def counts(db_path):
    db = sqlite3.connect(db_path)
    out = {t: db.execute(f'SELECT COUNT(*) FROM "{t}"').fetchone()[0] for t in TABLES if t != "store_settings"}
    db.close()
    return out


def photo_hashes(db_path):
    db = sqlite3.connect(db_path)
    hashes = set()
    for (text,) in db.execute("SELECT image_urls_json FROM inventory_items WHERE image_urls_json IS NOT NULL"):
        hashes.update(e[len("/pictures/"):] for e in json.loads(text) if e.startswith("/pictures/"))
    db.close()
    return sorted(hashes)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bridge", default="build/korvane-bridge")
    parser.add_argument("--work")
    parser.add_argument("--items", type=int, default=5000)
    parser.add_argument("--photo-every", type=int, default=25)
    parser.add_argument("--sales", type=int, default=300000)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    bridge = os.path.abspath(args.bridge)
    work = args.work or tempfile.mkdtemp(prefix="korvane-backup-bench-")
    shop = os.path.join(work, "shop")
    if not os.path.exists(database_path(shop)):
        subprocess.run([sys.executable, os.path.join(HERE, "build_shop.py"), "--out", shop, "--bridge", bridge,
                        "--items", str(args.items), "--photo-every", str(args.photo_every), "--sales", str(args.sales),
                        "--purchase-orders", "0", "--kiosk-orders", "0", "--held", "0"], check=True)
        addon = add_replaced_addon(database_path(shop))
        with open(os.path.join(work, "addon.json"), "w") as f:
            json.dump(addon, f)
    with open(os.path.join(work, "addon.json")) as f:
        addon = json.load(f)
    source_counts = counts(database_path(shop))
    photos = photo_hashes(database_path(shop))
    print(f"shop: {args.items} items, {len(photos)} photos, {source_counts['sales_transactions']} sales, "
          f"{source_counts['sales_transaction_lines']} sale lines")

    results = []
    for secure in (False, True):
        kind = "secure" if secure else "plain"
        program = Program(bridge, shop)
        info, export_s, export_mib, lan_wait, polls = program.measured("create_system_backup", {"secure": secure},
                                                                       poll_lan=True)
        served_source = {h: program.get(f"/pictures/{h}") for h in photos + addon}
        program.close()
        path = info["file_path"]

        fresh = os.path.join(work, f"fresh-{kind}")
        shutil.rmtree(fresh, ignore_errors=True)
        program = Program(bridge, fresh)
        program.bridge.call("register_store", STORE)
        result, import_s, import_mib, _, _ = program.measured("import_system_backup", {"filePath": path})
        identical = all(program.get(f"/pictures/{h}") == served_source[h] for h in photos + addon)
        program.close()
        same_rows = counts(database_path(fresh)) == source_counts

        floor_file = os.path.join(work, "floor.json")
        floor_export_s, floor_export_mib = python_peak(FLOOR_EXPORT, database_path(shop), floor_file,
                                                       json.dumps(TABLES), json.dumps(STORE_COLUMNS))
        floor_db = os.path.join(work, "floor.db")
        shutil.copyfile(database_path(fresh), floor_db)
        floor_import_s, floor_import_mib = python_peak(FLOOR_IMPORT, floor_db, path if not secure else floor_file)
        os.remove(floor_db)
        results.append({
            "form": kind, "file_mib": round(os.path.getsize(path) / 1048576, 1),
            "export_s": round(export_s, 2), "export_peak_mib": round(export_mib, 1),
            "floor_export_s": round(floor_export_s, 2), "floor_export_peak_mib": round(floor_export_mib, 1),
            "lan_worst_wait_s": round(lan_wait, 3) if lan_wait is not None else None, "lan_polls": polls,
            "import_s": round(import_s, 2), "import_peak_mib": round(import_mib, 1),
            "floor_import_s": round(floor_import_s, 2), "floor_import_peak_mib": round(floor_import_mib, 1),
            "rows": result["imported_rows"], "every_row": same_rows, "pictures_identical": identical,
        })
        print(json.dumps(results[-1]), flush=True)
    if not args.keep and not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
