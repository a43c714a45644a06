#!/usr/bin/env python3
"""Answer sizes and times of the shops built by bench/build_shop.py, each beside the first (small) shop's.

For every shop (NAME=DATA_HOME) it starts korvane-bridge with the LAN API and the kiosk page server on free
loopback ports and prints:
  - list_inventory_items and list_checkout_catalog: answer bytes, the first run and the median run (ms);
  - the item screens' page_inventory_items (25 rows sorted by price, descending) and a picker's search (the
    first 100 matching "item 0"): answer bytes and median ms;
  - the checkout screen's reads: its first page_checkout_catalog (60 cards), a search's first page and the
    category chips (list_checkout_categories): answer bytes and median ms;
  - list_held_order_drafts: answer bytes;
  - list_kiosk_orders (served and cancelled, limit 200): bytes and time, and the time of its own SQL (the
    same SELECT on the same file from Python's sqlite3, all rows fetched);
  - LAN /api/kiosk/catalog: bytes, and bytes on the wire with gzip;
  - a phone's first load at 50 Mbit/s (simulated): the page and its script and style sheet, the catalog and
    the pictures of a first screen full of photos (the first picture of each of the first 12 items that have
    one), as the servers send them with gzip/Brotli, over a 50 Mbit/s link with 20 ms per round trip and 6
    connections.
Times are medians of 5 runs (--runs). Only loopback traffic, bounded in count.

Usage: bench/shop_figures.py [--bridge build/korvane-bridge] small=DIR shop5k=DIR [shop50k=DIR ...]
"""
import argparse
import json
import os
import re
import socket
import sqlite3
import statistics
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shop import Bridge, database_path  # noqa: E402

RUNS = 5
LINK_BYTES_PER_S = 50e6 / 8
ROUND_TRIP_S = 0.020
CONNECTIONS = 6
FIRST_SCREEN_ITEMS = 12

KIOSK_ORDERS_SQL = (
    "SELECT id, queue_number, session_id, status, source, notes, order_json, subtotal, item_count, transaction_id, "
    "accepted_at, preparing_at, ready_at, served_at, cancelled_at, created_at, updated_at FROM kiosk_orders "
    "WHERE ?2 IS NULL OR status IN (?2, ?3, ?4, ?5, ?6, ?7) ORDER BY created_at DESC, id DESC LIMIT ?1")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def timed(f, runs=None):
    runs = runs or RUNS
    times, result = [], None
    for _ in range(runs):
        start = time.perf_counter()
        result = f()
        times.append((time.perf_counter() - start) * 1000)
    return result, statistics.median(times), times[0]


def fetch(url, encoding=None):
    request = urllib.request.Request(url, headers={"Accept-Encoding": encoding} if encoding else {})
    with urllib.request.urlopen(request, timeout=600) as response:
        return response.read(), dict(response.headers)


def measure(bridge_path, home):
    api, page = free_port(), free_port()
    bridge = Bridge(bridge_path, home, ["--lan-port", str(api), "--kiosk-port", str(page)])
    out = {}
    try:
        bridge.call("check_has_store")
        for cmd, args in [("list_inventory_items", {"search": "", "includeInactive": True}),
                          ("list_checkout_catalog", {"search": ""})]:
            line, median, first = timed(lambda: bridge.raw(cmd, args))
            out[cmd] = (len(line), first, median)
        for label, cmd, args in [
                ("screen_page", "page_inventory_items",
                 {"search": "", "includeInactive": True, "sort": "price", "descending": True, "offset": 25, "limit": 25}),
                ("picker_search", "page_inventory_items", {"search": "item 0", "includeInactive": False, "limit": 100}),
                ("checkout_page", "page_checkout_catalog", {"search": "", "limit": 60}),
                ("checkout_search", "page_checkout_catalog", {"search": "item 0", "limit": 60}),
                ("checkout_chips", "list_checkout_categories", {})]:
            line, median, _ = timed(lambda: bridge.raw(cmd, args))
            out[label] = (len(line), median)
        out["list_held_order_drafts"] = (len(bridge.raw("list_held_order_drafts")),)
        args = {"statuses": ["served", "cancelled"], "limit": 200}
        line, median, _ = timed(lambda: bridge.raw("list_kiosk_orders", args))
        db = sqlite3.connect(f"file:{database_path(home)}?mode=ro", uri=True)
        _, sql_median, _ = timed(lambda: db.execute(KIOSK_ORDERS_SQL, (200, "served", "cancelled", None, None, None,
                                                                       None)).fetchall())
        db.close()
        out["list_kiosk_orders"] = (len(line), median, sql_median)

        base = f"http://127.0.0.1:{api}"
        time.sleep(0.5)  # the LAN servers start beside the bridge
        body, _ = fetch(base + "/api/kiosk/catalog")
        wire, headers = fetch(base + "/api/kiosk/catalog", "gzip")
        out["lan_catalog"] = (len(body), len(wire))

        # A phone's first load from the kiosk page server: the page, what it links, the catalog, the pictures.
        site = f"http://127.0.0.1:{page}"
        html, _ = fetch(site + "/", "br, gzip")
        page_bytes = len(html)
        plain_html, _ = fetch(site + "/")
        linked = re.findall(rb'(?:src|href)="(/assets/[^"]+)"', plain_html)
        for path in linked:
            data, _ = fetch(site + path.decode(), "br, gzip")
            page_bytes += len(data)
        pictures = []
        for item in json.loads(body)["items"]:
            listed = json.loads(item["image_urls_json"]) if item.get("image_urls_json") else []
            if listed and len(pictures) < FIRST_SCREEN_ITEMS:
                pictures.append(listed[0])
        picture_bytes = 0
        for address in pictures:
            if address.startswith("data:"):
                continue  # travels inside the catalog
            data, _ = fetch(site + address)
            picture_bytes += len(data)
        total = page_bytes + len(wire) + picture_bytes
        trips = 3 + -(-len([p for p in pictures if not p.startswith("data:")]) // CONNECTIONS)
        seconds = total / LINK_BYTES_PER_S + trips * ROUND_TRIP_S
        out["first_load"] = (total, seconds, len(pictures))
    finally:
        bridge.close()
    return out


def mb(n):
    return f"{n / 1e6:.2f} MB"


def main():
    global RUNS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bridge", default="build/korvane-bridge")
    parser.add_argument("--runs", type=int, default=RUNS, help="runs per timed figure (median)")
    parser.add_argument("shops", nargs="+", metavar="NAME=DATA_HOME")
    args = parser.parse_args()
    RUNS = max(1, args.runs)
    results = []
    for spec in args.shops:
        name, home = spec.split("=", 1)
        items = sqlite3.connect(f"file:{database_path(home)}?mode=ro", uri=True).execute(
            "SELECT COUNT(*) FROM inventory_items").fetchone()[0]
        results.append((f"{name} ({items} items)", measure(args.bridge, home)))

    rows = [
        ("list_inventory_items: bytes, first ms, median ms",
         lambda r: f"{mb(r['list_inventory_items'][0])}, {r['list_inventory_items'][1]:.0f}, {r['list_inventory_items'][2]:.0f}"),
        ("list_checkout_catalog: bytes, first ms, median ms",
         lambda r: f"{mb(r['list_checkout_catalog'][0])}, {r['list_checkout_catalog'][1]:.0f}, {r['list_checkout_catalog'][2]:.0f}"),
        ("item screen page (25, by price): bytes, median ms",
         lambda r: f"{r['screen_page'][0] / 1e3:.1f} KB, {r['screen_page'][1]:.1f}"),
        ("item picker search (100): bytes, median ms",
         lambda r: f"{r['picker_search'][0] / 1e3:.1f} KB, {r['picker_search'][1]:.1f}"),
        ("checkout page (60) / search (60) / chips: bytes, median ms",
         lambda r: ", ".join(f"{r[k][0] / 1e3:.1f} KB {r[k][1]:.1f}" for k in ("checkout_page", "checkout_search",
                                                                              "checkout_chips"))),
        ("list_held_order_drafts: bytes", lambda r: mb(r["list_held_order_drafts"][0])),
        ("list_kiosk_orders served/cancelled 200: bytes, ms, its SQL ms",
         lambda r: f"{mb(r['list_kiosk_orders'][0])}, {r['list_kiosk_orders'][1]:.1f}, {r['list_kiosk_orders'][2]:.1f}"),
        ("LAN /api/kiosk/catalog: bytes, gzip on the wire",
         lambda r: f"{mb(r['lan_catalog'][0])}, {mb(r['lan_catalog'][1])}"),
        ("phone first load at 50 Mbit/s: bytes, s (pictures)",
         lambda r: f"{mb(r['first_load'][0])}, {r['first_load'][1]:.2f} s ({r['first_load'][2]})"),
    ]
    width = max(len(label) for label, _ in rows)
    print(" | ".join(["what".ljust(width)] + [name for name, _ in results]))
    for label, cell in rows:
        print(" | ".join([label.ljust(width)] + [cell(r) for _, r in results]))


if __name__ == "__main__":
    main()
