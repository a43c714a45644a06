#!/usr/bin/env python3
"""Times the owner home's figures (get_owner_summary) and its latest sales on a shop of 300,000 sales made
with SQL, spread over ten months (90 s apart), in a fresh data folder.

    bench/owner_home.py build/korvane-bridge [sales]
"""
import os
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shop import Bridge, database_path  # noqa: E402


def timed(bridge, cmd, args):
    start = time.perf_counter()
    bridge.call(cmd, args)
    return (time.perf_counter() - start) * 1000


def main():
    bridge_path = sys.argv[1]
    sales = int(sys.argv[2]) if len(sys.argv) > 2 else 300_000
    with tempfile.TemporaryDirectory() as data:
        Bridge(bridge_path, data).close()  # creates the file and its schema
        db = sqlite3.connect(database_path(data))
        db.execute(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
            "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid, created_at) "
            "SELECT 'S-' || i, 100, 100 + (i % 97) / 4.0, 'cash', 200, "
            "datetime('2026-12-18 08:00:00', '-' || (i * 90) || ' seconds') FROM n", (sales - 1,))
        db.commit()
        db.close()
        bridge = Bridge(bridge_path, data)
        print(f"{'start-up, first command':24} {timed(bridge, 'check_has_store', {}):8.1f} ms")
        for label, cmd, args in [("summary (first)", "get_owner_summary", {"day": "2026-12-18"}),
                                 ("summary", "get_owner_summary", {"day": "2026-12-18"}),
                                 ("summary, mid-year day", "get_owner_summary", {"day": "2026-06-15"}),
                                 ("latest 6 sales", "list_recent_sales", {"limit": 6})]:
            print(f"{label:24} {timed(bridge, cmd, args):8.1f} ms")
        bridge.close()


if __name__ == "__main__":
    main()
