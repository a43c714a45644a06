#!/usr/bin/env python3
"""Pictures in the real window: a shop whose items carry photos (sent as data URLs, as the item form sends them)
shows them by address on the checkout's catalog and in the item library's picture gallery, and the window's own
app:// server answers an address with the picture and an unknown one with 404. A picture opened as a document runs
nothing, and a second start of the program on the same data folder changes nothing (it would clean up the pictures
the running window still shows) but bring the running window forward."""
import base64
import json
import os
import struct
import subprocess
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import BRIDGE, PROGRAM, START_URL, STORE, UI, WindowTestCase  # noqa: E402
from xvfb import XDisplay  # noqa: E402


def png(width, height, rgb):
    """A plain PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def data_url(width, height, rgb):
    return "data:image/png;base64," + base64.b64encode(png(width, height, rgb)).decode()


def item(name, pictures):
    return {"name": name, "category": "Cakes", "item_type": "retail", "sku": None, "barcode": None,
            "machine_part_id": None, "unit": "pcs", "allows_decimal": False, "stock_qty": 50, "reorder_level": 0,
            "cost_price": 0, "price": 120, "allergens": None, "details_json": None,
            "image_urls_json": json.dumps(pictures) if pictures else None, "show_on_kiosk": True,
            "hide_when_out_of_stock": False, "is_active": True}


# The pictures that have loaded (naturalWidth > 0) and those that have not, of the images inside `root` (that lie
# in the viewport, unless the second argument is true); each by its address.
SHOWN_PICTURES = """
const root = document.querySelector(arguments[0]) || document;
const seen = [...root.querySelectorAll('img')].filter((img) => {
  if (arguments[1]) return true;
  const r = img.getBoundingClientRect();
  return r.width > 0 && r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth;
});
return {loaded: seen.filter((img) => img.complete && img.naturalWidth > 0).map((img) => img.getAttribute('src')),
        waiting: seen.filter((img) => !(img.complete && img.naturalWidth > 0)).map((img) => img.getAttribute('src'))};
"""

FETCH_STATUS = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then(async (r) => done({status: r.status, type: r.headers.get('content-type'),
  cache: r.headers.get('cache-control'), size: (await r.arrayBuffer()).byteLength}), (e) => done({error: String(e)}));
"""


@unittest.skipIf(UI == "placeholder", "the placeholder page has no catalog")
class PicturesWindowTest(WindowTestCase):
    def test_pictures_show_by_address(self):
        self.open("/service-terminal")
        self.ok("register_store", STORE)
        colours = [(200, 40, 40), (40, 160, 60), (30, 60, 200), (220, 180, 30)]
        created = [self.ok("create_inventory_item", {"input": item(
            f"Cake {n:02d}", [data_url(160, 120, colours[n % 4]), data_url(80, 60, colours[(n + 1) % 4])]
            if n % 3 == 0 else [])}) for n in range(24)]
        addresses = [json.loads(c["image_urls_json"]) for c in created if c["image_urls_json"]]
        self.assertTrue(all(a.startswith("/pictures/") for pair in addresses for a in pair), addresses)

        # The window's own server answers an address with the picture, and nothing else for an unknown one.
        answer = self.wd.execute_async(FETCH_STATUS, addresses[0][0])
        self.assertEqual((answer["status"], answer["type"], answer["cache"]),
                         (200, "image/png", "public, max-age=31536000, immutable"), answer)
        self.assertEqual(answer["size"], len(png(160, 120, colours[0])))
        self.assertEqual(self.wd.execute_async(FETCH_STATUS, "/pictures/" + "0" * 64)["status"], 404)

        # Checkout: the catalog cards on screen show their pictures.
        self.open("/service-terminal")
        self.wd.wait_for_text("Cake 00")
        shown = self.wd.wait_for(
            f"const s = (() => {{{SHOWN_PICTURES}}})(); return s.loaded.length >= 2 && !s.waiting.length && s;", 30,
            "main")
        self.assertTrue(all(src.startswith("/pictures/") for src in shown["loaded"]), shown)
        self.wd.screenshot("checkout-pictures.png")

        # Item library: the edit form's gallery shows the item's two pictures.
        self.open("/owner-dashboard/03-inventory/01-items")
        self.wd.wait_for_text("Cake 03")
        edit = self.wd.execute("""
const row = [...document.querySelectorAll('tr')].find((r) => r.innerText.includes('Cake 03'));
return [...row.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Edit');
""")
        self.wd.click(edit["element-6066-11e4-a52e-4f735466cecf"])
        self.wd.wait_for_text("Edit Inventory Item")
        self.wd.wait_for("const img = document.querySelector('[role=dialog] img'); img?.scrollIntoView(); return !!img;")
        gallery = self.wd.wait_for(
            f"const s = (() => {{{SHOWN_PICTURES}}})(); return s.loaded.length === 2 && !s.waiting.length && s;", 30,
            "[role=dialog]", True)
        self.assertEqual(sorted(gallery["loaded"]), sorted(addresses[1]))
        self.wd.screenshot("item-gallery-pictures.png")

    def test_screensaver_and_receipt_logo_show_by_address(self):
        self.open("/service-terminal")
        if not self.bridge("check_has_store")["value"]:
            self.ok("register_store", STORE)
        logo_data, shot_data = data_url(120, 60, (30, 60, 200)), data_url(320, 200, (220, 120, 30))
        settings = self.ok("get_receipt_settings")
        settings.pop("updated_at", None)
        settings.update(logo_url=logo_data, apply_branding=True, show_receipt_qr=True, qr_embed_logo=True)
        logo = self.ok("save_receipt_settings", {"input": settings})["logo_url"]
        self.assertTrue(logo.startswith("/pictures/"), logo)
        saver = self.ok("update_kiosk_screensaver_settings", {"config": {
            "enabled": True, "idle_seconds": 5, "rotation_seconds": 600,
            "assets": [{"id": "a", "kind": "image", "name": "Sale", "payload": shot_data}]}})
        shot = saver["assets"][0]["payload"]
        self.assertTrue(shot.startswith("/pictures/"), shot)

        # The PNG receipt's way of loading the logo works in the window: fetched by address, decoded, drawn on a
        # canvas that can still be read (a canvas that a picture of another origin tainted could not).
        drawn = self.wd.execute_async("""
const done = arguments[arguments.length - 1];
(async () => {
  const blob = await (await fetch(arguments[0])).blob();
  const url = await new Promise((ok) => { const r = new FileReader(); r.onload = () => ok(r.result); r.readAsDataURL(blob); });
  const img = new Image(); img.src = url; await img.decode();
  const c = document.createElement('canvas'); c.width = 8; c.height = 8;
  const ctx = c.getContext('2d'); ctx.drawImage(img, 0, 0, 8, 8);
  return [img.naturalWidth, img.naturalHeight, [...ctx.getImageData(4, 4, 1, 1).data].slice(0, 3)];
})().then(done, (e) => done(String(e)));
""", logo)
        self.assertEqual(drawn, [120, 60, [30, 60, 200]])

        # The receipt design preview shows the logo at its head and over the code's badge.
        for theme in ("light", "dark"):
            self.open("/owner-dashboard/11-settings/03-receipts")
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open("/owner-dashboard/11-settings/03-receipts")
            self.wd.wait_for_text("Receipt Settings")
            shown = self.wd.wait_for(
                f"const s = (() => {{{SHOWN_PICTURES}}})(); "
                f"return s.loaded.filter((a) => a === arguments[2]).length >= 2 && s;", 30,
                "[data-testid=receipt-view]", True, logo)
            self.assertFalse([a for a in shown["waiting"] if a.startswith("/pictures/")], shown)
            self.wd.screenshot(f"receipt-design-logo-{theme}.png")

        # The screensaver's page shows the picture by address.
        for theme in ("light", "dark"):
            self.open("/owner-dashboard/09-kiosk/03-screensaver")
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open("/owner-dashboard/09-kiosk/03-screensaver")
            self.wd.wait_for_text("Configured Assets")
            self.wd.wait_for(
                "const img = document.querySelector('[data-testid=screensaver-asset] img');"
                "return !!img && img.complete && img.naturalWidth === 320 && img.getAttribute('src') === arguments[0];",
                30, shot)
            self.wd.screenshot(f"screensaver-picture-{theme}.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")
        self.open("/service-terminal")

    def test_svg_picture_opened_as_a_document_runs_nothing(self):
        self.open("/service-terminal")
        if not self.bridge("check_has_store")["value"]:
            self.ok("register_store", STORE)
        # An SVG "photo" whose script would add an item through the command bridge and rename its page.
        planted = json.dumps({"input": item("Planted", [])})
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><rect width="40" height="40" fill="red"/>'
               f'<script>document.title = "ran"; window.webkit.messageHandlers.korvane.postMessage('
               f'{{cmd: "create_inventory_item", args: {planted}}});</script></svg>')
        url = "data:image/svg+xml;base64," + base64.b64encode(svg.encode()).decode()
        address = json.loads(self.ok("create_inventory_item", {"input": item("Poster", [url])})["image_urls_json"])[0]
        answer = self.wd.execute_async(FETCH_STATUS, address)
        self.assertEqual((answer["status"], answer["type"]), (200, "image/svg+xml"), answer)

        def planted_items():
            self.wd.s("POST", "/url", {"url": START_URL})
            self.wd.wait_for("return document.readyState === 'complete' && !!window.webkit;")
            return [i["name"] for i in self.ok("list_inventory_items") if i["name"] == "Planted"]

        # At the top of the window: nothing of it runs, and the bridge does not answer such a document.
        self.wd.s("POST", "/url", {"url": "app://localhost" + address})
        self.assertEqual(self.wd.s("GET", "/url"), "app://localhost" + address)
        time.sleep(1.5)  # what a script would do it does at once; give it time to show
        self.assertNotEqual(self.wd.s("GET", "/title"), "ran")
        self.assertEqual(self.bridge("check_has_store"),
                         {"ok": False, "error": "The command bridge serves the program's own page only."})
        self.assertEqual(planted_items(), [])

        # In a frame of the page.
        self.wd.execute_async("""
const done = arguments[arguments.length - 1];
const frame = document.createElement('iframe');
frame.onload = () => setTimeout(() => done(true), 1500);
frame.src = arguments[0];
document.body.append(frame);
""", address)
        self.assertEqual(planted_items(), [])

    def test_second_start_brings_the_window_forward_and_changes_nothing(self):
        self.open("/service-terminal")
        if not self.bridge("check_has_store")["value"]:
            self.ok("register_store", STORE)
        # An item form's picture that an edit dropped: nothing stored names it, but it stays while the program runs.
        created = self.ok("create_inventory_item", {"input": item("Tart", [data_url(30, 30, (90, 20, 160))])})
        dropped = json.loads(created["image_urls_json"])[0]
        self.ok("update_inventory_item", {"itemId": created["id"], "input": item("Tart", [])})
        self.assertEqual(self.wd.execute_async(FETCH_STATUS, dropped)["status"], 200)

        display = self.env["DISPLAY"]
        with XDisplay(display) as d:
            window = d.windows()[0][0]
            d.drop_focus()
            self.assertEqual(d.input_focus(), 0)

        second = subprocess.run([PROGRAM], env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("Korvane POS is already running on the data folder", second.stderr)
        self.assertIn("Its window was brought forward.", second.stderr)
        end = time.time() + 10
        with XDisplay(display) as d:
            while d.input_focus() != window and time.time() < end:
                time.sleep(0.1)
            self.assertEqual(d.input_focus(), window)
            self.assertEqual(len(d.windows()), 1)

        # The headless back end is refused the same way.
        bridge = subprocess.run([BRIDGE], input='{"cmd":"check_has_store"}\n', env=self.env, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(bridge.returncode, 1)
        self.assertIn("already running", bridge.stderr)
        self.assertEqual(bridge.stdout, "")

        # Nothing was cleaned up: the dropped picture is still served.
        self.go_home()
        self.assertEqual(self.wd.execute_async(FETCH_STATUS, dropped)["status"], 200)


if __name__ == "__main__":
    unittest.main()
