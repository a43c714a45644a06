#!/usr/bin/env python3
"""Weight of the item list answer when every item carries five pictures.

Makes one photo-like 4032x3024 JPEG (the size of a phone photo) with ImageMagick, scales it the way the
picture field stores it (longest side 1600 px, JPEG quality 0.85), creates ITEMS items with five pictures
each through korvane-bridge, then reports the size of the `list_inventory_items` answer and the time the back
end takes to answer it, for the scaled pictures and for the whole photos.

Usage: bench/item_list_weight.py [build-dir] [items]
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
items = int(sys.argv[2]) if len(sys.argv) > 2 else 10
bridge_path = os.path.join(build, "korvane-bridge")
if not os.access(bridge_path, os.X_OK):
    sys.exit(f"no {bridge_path}: build first")


def data_url(path):
    with open(path, "rb") as handle:
        return "data:image/jpeg;base64," + base64.b64encode(handle.read()).decode("ascii")


class Bridge:
    def __init__(self, data_dir):
        env = dict(os.environ, XDG_DATA_HOME=data_dir, TZ="Asia/Manila")
        self.child = subprocess.Popen([bridge_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

    def call(self, cmd, args):
        self.child.stdin.write((json.dumps({"cmd": cmd, "args": args}) + "\n").encode())
        self.child.stdin.flush()
        line = self.child.stdout.readline()
        answer = json.loads(line)
        if not answer.get("ok"):
            raise RuntimeError(f"{cmd}: {answer.get('error')}")
        return answer["value"], len(line)

    def close(self):
        self.child.stdin.close()
        self.child.wait()


def measure(label, picture):
    with tempfile.TemporaryDirectory() as data_dir:
        bridge = Bridge(data_dir)
        for number in range(items):
            bridge.call("create_inventory_item", {"input": {
                "name": f"Item {number + 1}", "category": "General", "item_type": "retail", "sku": None,
                "barcode": None, "machine_part_id": None, "unit": "pcs", "allows_decimal": False, "stock_qty": 5,
                "reorder_level": 0, "cost_price": 10, "price": 20, "allergens": None, "details_json": None,
                "image_urls_json": json.dumps([picture] * 5), "show_on_kiosk": True,
                "hide_when_out_of_stock": False, "is_active": True}})
        runs = []
        size = 0
        for _ in range(5):
            started = time.perf_counter()
            _, size = bridge.call("list_inventory_items", {"search": "", "includeInactive": True})
            runs.append(time.perf_counter() - started)
        bridge.close()
        runs.sort()
        print(f"{label}: picture {len(picture) / 1e6:.2f} MB as data URL; list of {items} items x 5 pictures "
              f"= {size / 1e6:.1f} MB, answered in {runs[len(runs) // 2] * 1000:.0f} ms (median of 5)")


with tempfile.TemporaryDirectory() as work:
    photo = os.path.join(work, "photo.jpg")
    scaled = os.path.join(work, "scaled.jpg")
    subprocess.run(["convert", "-size", "4032x3024", "-seed", "7", "plasma:fractal", "-blur", "0x2",
                    "-attenuate", "0.15", "+noise", "Gaussian", "-quality", "92", photo], check=True)
    subprocess.run(["convert", photo, "-resize", "1600x1600", "-quality", "85", scaled], check=True)
    measure("scaled to 1600 px", data_url(scaled))
    measure("whole phone photo", data_url(photo))
