#!/usr/bin/env python3
"""Builds a busy shop's data folder in minutes, for the shop benchmarks (bench/shop_figures.py).

The shop as two years of trade leave it: ITEMS items (every 25th with three ~150 KB photos, sent as data URLs
the way the item form sends them), purchase orders, kiosk orders and held orders through the back end's own
commands (korvane-bridge), and the sales history written with SQL (300,000 sales through the checkout command
would take hours). With --copy-items, a copy of the finished shop grown to that many items (SQL, no photos).

Usage: bench/build_shop.py --out DIR [--bridge build/korvane-bridge] [--items 5000] [--sales 300000]
                           [--purchase-orders 2000] [--kiosk-orders 10000] [--held 40]
                           [--copy-items 50000 --copy-out DIR2]
--photo-every N gives every Nth item three photos (25 by default).
DIR is the XDG_DATA_HOME of the shop (it must not hold a shop yet). Works with any build of the program.
"""
import argparse
import base64
import json
import os
import random
import shutil
import sqlite3
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shop import Bridge, database_path, photo_jpeg, variant  # noqa: E402

CATEGORIES = ["Coffee", "Tea", "Pastries", "Sandwiches", "Rice Meals", "Noodles", "Desserts", "Juices",
              "Snacks", "Frozen", "Groceries", "Household"]
STORE = {"storeName": "Busy Corner", "ownerName": "Owner", "address": "1 Main St", "barangay": "Centro",
         "city": "Marikina", "province": "Metro Manila", "zipCode": "1800", "country": "Philippines",
         "email": "owner@example.com", "password": "busy-corner-2026", "pin": "4321", "systemToken": ""}


def item_input(number, pictures):
    return {"name": f"Item {number:05d}", "category": CATEGORIES[number % len(CATEGORIES)], "item_type": "retail",
            "sku": f"SKU-{number:05d}", "barcode": f"48{number:011d}", "machine_part_id": None, "unit": "pcs",
            "allows_decimal": False, "stock_qty": 1000, "reorder_level": 5, "cost_price": 20 + number % 50,
            "price": 40 + number % 90, "allergens": None, "details_json": None,
            "image_urls_json": json.dumps(pictures) if pictures else None, "show_on_kiosk": True,
            "hide_when_out_of_stock": False, "is_active": True}


def step(label, started):
    print(f"  {label}: {time.time() - started:.1f} s", flush=True)
    return time.time()


def build(args):
    if os.path.exists(database_path(args.out)):
        sys.exit(f"{database_path(args.out)} exists already")
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(27)
    started = time.time()
    bridge = Bridge(args.bridge, args.out)
    bridge.call("register_store", STORE)
    bridge.call("update_kiosk_settings", {"enabled": True, "showOnLogin": False})

    photo = photo_jpeg()
    photo_items = []
    for number in range(1, args.items + 1):
        pictures = []
        if number % args.photo_every == 0:
            pictures = ["data:image/jpeg;base64," + base64.b64encode(variant(photo, f"{number}-{k}")).decode()
                        for k in range(3)]
        item = bridge.call("create_inventory_item", {"input": item_input(number, pictures)})
        if pictures:
            photo_items.append(item["id"])
    started = step(f"{args.items} items ({len(photo_items)} with three photos of {len(photo) // 1024} KB)", started)

    for number in range(args.purchase_orders):
        lines = [{"item_id": rng.randint(1, args.items), "quantity": rng.randint(1, 20), "unit_cost": 25}
                 for _ in range(3)]
        bridge.call("create_received_purchase_order", {"supplierId": None, "notes": f"PO {number}", "lines": lines})
    started = step(f"{args.purchase_orders} purchase orders", started)

    for number in range(args.kiosk_orders):
        lines = []
        for _ in range(rng.randint(1, 3)):
            pool = photo_items if photo_items and rng.random() < 0.08 else None
            item_id = rng.choice(pool) if pool else rng.randint(1, args.items)
            lines.append({"item_id": item_id, "quantity": rng.randint(1, 3)})
        bridge.call("create_kiosk_order", {"request": {"session_id": f"S-{number}", "source": "kiosk", "lines": lines}})
    started = step(f"{args.kiosk_orders} kiosk orders", started)

    catalog = bridge.call("list_checkout_catalog", {"search": ""})
    with_photos = [i for i in catalog if i["image_urls_json"]] or catalog
    for number in range(args.held):
        lines = [{"item": item, "quantity": 1, "unit_price": item["price"], "modifiers_json": None,
                  "selected_options": [], "notes": None} for item in rng.sample(with_photos, min(3, len(with_photos)))]
        bridge.call("create_held_order_draft", {"input": {
            "name": f"Table {number + 1}", "total": sum(l["unit_price"] for l in lines), "amount_paid": 0,
            "payment_method_code": "cash", "payment_reference": None, "kiosk_session_id": None, "lines": lines}})
    started = step(f"{args.held} held orders", started)
    bridge.close()

    db = sqlite3.connect(database_path(args.out))
    # The kiosk orders spread over two years; most are done.
    db.execute("UPDATE kiosk_orders SET created_at = datetime('now', '-' || ((10000 - id) * 100) || ' minutes'), "
               "status = CASE WHEN id % 10 < 7 THEN 'served' WHEN id % 10 < 9 THEN 'cancelled' ELSE status END")
    first = db.execute("SELECT COALESCE(MAX(id), 0) FROM sales_transactions").fetchone()[0] + 1
    prices = dict(db.execute("SELECT id, price FROM inventory_items"))
    names = dict(db.execute("SELECT id, name FROM inventory_items"))
    sales, lines = [], []
    for number in range(first, first + args.sales):
        minutes = (args.sales - number) * 3
        total = 0.0
        for _ in range(rng.randint(1, 3)):
            item_id = rng.randint(1, args.items)
            quantity = rng.randint(1, 3)
            line_total = prices[item_id] * quantity
            total += line_total
            lines.append((number, item_id, names[item_id], "pcs", quantity, prices[item_id], line_total, line_total))
        sales.append((number, f"TX-{number:08d}", total, total, "cash", total, f"-{minutes} minutes"))
    db.executemany("INSERT INTO sales_transactions (id, reference, subtotal, total, payment_method_code, amount_paid, "
                   "created_at) VALUES (?, ?, ?, ?, ?, ?, datetime('now', ?))", sales)
    db.executemany("INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, "
                   "unit_price, line_subtotal, line_total) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", lines)
    db.commit()
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    step(f"{args.sales} sales (SQL)", started)


def grow_copy(args):
    os.makedirs(os.path.dirname(database_path(args.copy_out)), exist_ok=True)
    if os.path.exists(database_path(args.copy_out)):
        sys.exit(f"{database_path(args.copy_out)} exists already")
    shutil.copyfile(database_path(args.out), database_path(args.copy_out))
    started = time.time()
    db = sqlite3.connect(database_path(args.copy_out))
    have = db.execute("SELECT COUNT(*) FROM inventory_items").fetchone()[0]
    rows = []
    for number in range(have + 1, args.copy_items + 1):
        i = item_input(number, [])
        rows.append((i["name"], i["category"], i["sku"], i["barcode"], i["cost_price"], i["price"]))
    db.executemany("INSERT INTO inventory_items (name, category, item_type, sku, barcode, unit, stock_qty, "
                   "reorder_level, cost_price, price, show_on_kiosk) VALUES (?, ?, 'retail', ?, ?, 'pcs', 1000, 5, ?, ?, 1)",
                   rows)
    db.commit()
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    step(f"copy grown to {args.copy_items} items (SQL)", started)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("--bridge", default="build/korvane-bridge")
    parser.add_argument("--items", type=int, default=5000)
    parser.add_argument("--sales", type=int, default=300000)
    parser.add_argument("--purchase-orders", type=int, default=2000)
    parser.add_argument("--kiosk-orders", type=int, default=10000)
    parser.add_argument("--held", type=int, default=40)
    parser.add_argument("--photo-every", type=int, default=25, help="every how many items has three photos")
    parser.add_argument("--copy-items", type=int, default=0)
    parser.add_argument("--copy-out")
    args = parser.parse_args()
    if args.copy_items and not args.copy_out:
        parser.error("--copy-items needs --copy-out")
    print(f"building {args.out}", flush=True)
    build(args)
    if args.copy_items:
        grow_copy(args)


if __name__ == "__main__":
    main()
