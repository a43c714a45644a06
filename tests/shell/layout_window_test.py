#!/usr/bin/env python3
"""The first screens in the real window at 1200 x 700, light and dark: the store creation form fits, the PIN form's
classes resolve as meant, and the sidebar's recorded state survives a restart of the program. Screenshots of each
screen go to KORVANE_ARTIFACTS.

Environment: see window_driver.py.
"""
import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_driver import ELEMENT_KEY, STORE, UI, WindowTestCase  # noqa: E402

# The rectangles of every field and button of the store creation form.
FORM_BOXES = """
return [...document.querySelectorAll("form[aria-label='Create store'] :is(input, button)")].map((el) => {
  const r = el.getBoundingClientRect();
  return [el.name || el.innerText, r.top, r.bottom, r.left, r.right];
});
"""

ITEM = {
    "category": "Rice Meals", "item_type": "retail", "sku": None, "barcode": None, "machine_part_id": None,
    "unit": "pcs", "allows_decimal": False, "stock_qty": 120, "reorder_level": 5, "cost_price": 95.5,
    "allergens": None, "details_json": None, "image_urls_json": None, "show_on_kiosk": True,
    "hide_when_out_of_stock": False, "is_active": True,
}
# Items whose rows are wide: a long name and four-digit prices.
ITEMS = [("Chicken Adobo Rice Bowl with Garlic Rice and Egg", 1185.75), ("Iced Tea", 45), ("Turon", 33.33),
         ("Pandesal (Dozen)", 60), ("Halo-Halo Special", 1250), ("Lumpiang Shanghai Platter", 1499.99)]

# For every table of the screen: whether it scrolls sideways, and the smallest room between a row's last button
# and the right edge of what the table's box shows.
TABLE_FIT = """
return [...document.querySelectorAll('main table')].map((table) => {
  const box = table.parentElement;
  const right = box.getBoundingClientRect().left + box.clientWidth;
  const rooms = [...table.querySelectorAll('tbody tr')].map((row) => {
    const buttons = row.querySelectorAll('button');
    return buttons.length ? right - buttons[buttons.length - 1].getBoundingClientRect().right : null;
  }).filter((room) => room !== null);
  return {sideways: box.scrollWidth > box.clientWidth, room: rooms.length ? Math.min(...rooms) : null};
});
"""

# The overflow of every scrolled box of the screen (the page's root, not the dialogs beside it).
SCROLLED_BOXES = """
return [...document.querySelectorAll('#root .overflow-y-auto, #root .lg\\\\:overflow-y-auto')]
  .map((box) => getComputedStyle(box).overflowY);
"""

# The texts of the open dialog that are cut off with an ellipsis.
CUT_OFF_TEXTS = """
return [...document.querySelectorAll('[role=dialog] *')]
  .filter((e) => getComputedStyle(e).textOverflow === 'ellipsis' && e.scrollWidth > e.clientWidth)
  .map((e) => e.innerText);
"""

# How many rows of item cards the catalog shows whole.
WHOLE_CARD_ROWS = """
const list = document.querySelector('#root [aria-label=Items]').getBoundingClientRect();
const tops = [...document.querySelectorAll('[data-card]')].map((c) => c.getBoundingClientRect())
  .filter((r) => r.top >= list.top - 1 && r.bottom <= list.bottom + 1).map((r) => Math.round(r.top));
return new Set(tops).size;
"""

# By how many pixels a box's content is taller than the box.
OVERFLOWING = """
const box = document.querySelector(`[data-testid=${arguments[0]}]`);
return Math.max(0, box.scrollHeight - box.clientHeight);
"""

# How many cart lines the cart's box shows whole.
WHOLE_CART_LINES = """
const box = document.querySelector('[data-testid=cart-scroll]').getBoundingClientRect();
return [...document.querySelectorAll('[aria-label="Cart lines"] li')].map((l) => l.getBoundingClientRect())
  .filter((r) => r.top >= box.top - 1 && r.bottom <= box.bottom + 1).length;
"""

# The open dialog's bottom edge and the bottom edge of each of its buttons with a text.
DIALOG_BUTTONS = """
const dialog = document.querySelector('[role=dialog]');
const buttons = {};
for (const b of dialog.querySelectorAll('button')) if (b.innerText.trim()) buttons[b.innerText.trim()] = b.getBoundingClientRect().bottom;
return {bottom: dialog.getBoundingClientRect().bottom, buttons};
"""

# Whether the element with this id lies whole inside every scrolled box around it and the window.
IN_VIEW = """
const el = document.getElementById(arguments[0]);
const r = el.getBoundingClientRect();
if (r.top < 0 || r.bottom > innerHeight) return false;
for (let box = el.parentElement; box; box = box.parentElement) {
  const style = getComputedStyle(box);
  if (!['auto', 'scroll'].includes(style.overflowY)) continue;
  const b = box.getBoundingClientRect();
  if (r.top < b.top - 1 || r.bottom > b.bottom + 1) return false;
}
return true;
"""

# Whether the page itself scrolls, and the scrolled boxes inside it (not a form's fields) whose content is taller
# than they are: one scroll bar per area means none of those while the page scrolls.
SCROLLING_INSIDE = """
const main = document.querySelector('main');
const boxes = [...main.querySelectorAll('*')].filter((box) => !box.closest('form, textarea')
  && ['auto', 'scroll'].includes(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight + 1);
return {page: main.scrollHeight > main.clientHeight + 1, boxes: boxes.map((b) => b.getAttribute('data-testid') || b.className)};
"""

# The window's toasts, the titles in view (the header bar's, the page's, an open dialog's: the box of their text)
# and the buttons in view, each as [name, left, top, right, bottom]. A dialog's close button is left out: the
# widest dialog, at its tallest, has it under the toasts' corner, where a press goes through them (an open dialog
# leaves everything beside it inert to the pointer) and Escape does the same.
TOASTS_AND_TITLES = """
const rect = (name, r) => [name, r.left, r.top, r.right, r.bottom];
const textBox = (el) => { const range = document.createRange(); range.selectNodeContents(el); return range.getBoundingClientRect(); };
const shown = (r) => r.width > 0 && r.height > 0 && r.bottom > 0 && r.top < innerHeight;
const dialog = document.querySelector('[role=dialog]');
const titles = [...document.querySelectorAll('[data-testid=page-title], main h1, [role=dialog] h2')]
  .filter((el) => !dialog || dialog.contains(el)).map((el) => rect(el.innerText.trim(), textBox(el)));
const buttons = [...(dialog || document.querySelector('main')).querySelectorAll('button:not([aria-label="Close dialog"])')]
  .filter((b) => shown(b.getBoundingClientRect())).map((b) => rect(b.getAttribute('aria-label') || b.innerText.trim(), b.getBoundingClientRect()));
const toasts = [...document.querySelectorAll('[data-sonner-toast]')].map((t) => rect(t.innerText.trim(), t.getBoundingClientRect()));
return {titles, buttons, toasts};
"""

# Raises an error toast as the window does when it could not save a download.
RAISE_TOAST = "window.dispatchEvent(new CustomEvent('korvane-download-failed', {detail: {message: arguments[0]}}));"

# The price-change notice and the cart's lines: [top, bottom] of each.
NOTICE_AND_LINES = """
const box = (el) => { const r = el.getBoundingClientRect(); return [r.top, r.bottom]; };
return {notice: box(document.querySelector('[data-testid=price-change]')),
        lines: [...document.querySelectorAll('[aria-label="Cart lines"] li')].map(box)};
"""


# WebDriver's keys.
ENTER, TAB, ESCAPE = "\ue007", "\ue004", "\ue00c"

# What holds the focus: its name, its value, whether it shows the focus, and whether it lies in an open dialog.
FOCUS = """
const active = document.activeElement;
const dialog = document.querySelector('[role=dialog]');
return {
  label: active.getAttribute('aria-label') || active.innerText?.trim() || '',
  name: active.getAttribute('name') || '',
  value: active.value ?? null,
  visible: active !== document.body && active.matches(':focus-visible'),
  dialogOpen: !!dialog,
  inDialog: !!dialog && dialog.contains(active),
};
"""

RECORDED_SIDEBAR_STATE = """
const cookie = document.cookie.split(';').map((c) => c.trim()).find((c) => c.startsWith('sidebar_state='));
if (cookie) return {value: cookie.split('=')[1], days: 7};
const stored = JSON.parse(localStorage.getItem('sidebar_state') || 'null');
return stored && {value: stored.value, days: Math.round((stored.expires - Date.now()) / 86400000)};
"""


@unittest.skipIf(UI == "placeholder", "the placeholder page has no screens")
class LayoutWindowTest(WindowTestCase):
    def set_theme(self, theme):
        self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)

    def shoot_both_themes(self, path, name, ready_text):
        for theme in ("light", "dark"):
            self.open(path)
            self.set_theme(theme)
            self.open(path)
            self.wd.wait_for_text(ready_text)
            self.wd.wait_for("return !document.querySelector('[data-testid=loading-counter]');", 20)
            time.sleep(0.3)
            self.wd.screenshot(f"{name}-{theme}.png")
        self.set_theme("light")

    def test_1_store_creation_form_fits_the_window(self):
        self.open("/login")
        self.wd.wait_for_text("Create Store")
        height = self.wd.execute("return window.innerHeight;")
        self.assertEqual(height, 700)
        boxes = self.wd.execute(FORM_BOXES)
        self.assertEqual(len(boxes), 13)
        for name, top, bottom, _, _ in boxes:
            with self.subTest(field=name):
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(bottom, height)
        # Failed checks show at their fields and the form, errors included, still fits.
        self.wd.click(self.wd.find_by_text("button", "Create Store"))
        self.wd.wait_for_text("Store name is required.")
        invalid = self.wd.execute("return [...document.querySelectorAll('[aria-invalid=true]')].map((e) => e.name);")
        self.assertEqual(invalid, ["storeName", "ownerName", "password", "pin"])
        for name, top, bottom, _, _ in self.wd.execute(FORM_BOXES):
            with self.subTest(field=name, errors=True):
                self.assertLessEqual(bottom, height)
        self.wd.screenshot("store-setup-errors-light.png")
        self.shoot_both_themes("/login", "store-setup", "Set Up Your Store")

    def test_2_chooser_and_pin_form(self):
        registered = self.bridge("register_store", STORE)
        self.assertTrue(registered["ok"], registered)
        self.shoot_both_themes("/login", "chooser", STORE["storeName"])
        for theme in ("light", "dark"):
            self.open("/login")
            self.set_theme(theme)
            self.open("/login")
            self.wd.click(self.wd.find_by_text("button", "Owner Dashboard"))
            field = self.wd.find_by_label("Enter Owner PIN")
            self.wd.type(field, "12")
            self.wd.wait_for("return !document.querySelector('[data-testid=loading-counter]');", 20)
            time.sleep(0.3)
            looks = self.wd.execute("""
const pin = document.getElementById('owner-pin-entry');
const unlock = [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Unlock');
const form = pin.form.getBoundingClientRect();
return {
  pinSize: getComputedStyle(pin).fontSize,
  unlockBackground: getComputedStyle(unlock).backgroundColor,
  unlockFullWidth: Math.abs(unlock.getBoundingClientRect().width - form.width) < 1,
};
""")
            with self.subTest(theme=theme):
                background = looks.pop("unlockBackground")
                self.assertEqual(looks, {"pinSize": "24px", "unlockFullWidth": True})
                # A dark button: every colour channel low, whatever notation the engine answers in.
                channels = [float(x) for x in re.findall(r"[\d.]+", background)[:3]]
                scale = 255 if background.startswith("rgb") else 100 if background.startswith(("lab", "lch")) else 1
                self.assertTrue(all(c / scale < 0.3 for c in channels), background)
            self.wd.screenshot(f"pin-entry-{theme}.png")
        self.set_theme("light")

    def test_3_sidebar_state_is_kept_across_restarts(self):
        self.open("/owner-dashboard")
        self.wd.wait_for("return document.querySelector('aside')?.dataset.state === 'expanded';")
        self.wd.click(self.wd.find("header button[aria-label='Toggle Sidebar']"))
        self.wd.wait_for("return document.querySelector('aside').dataset.state === 'collapsed';")
        self.assertEqual(self.wd.execute(RECORDED_SIDEBAR_STATE), {"value": "false", "days": 7})
        self.wd.screenshot("sidebar-collapsed-light.png")

        self.restart()
        self.open("/owner-dashboard")
        # The sidebar starts expanded at every start; the recorded state is still there.
        self.wd.wait_for("return document.querySelector('aside')?.dataset.state === 'expanded';")
        self.assertEqual(self.wd.execute(RECORDED_SIDEBAR_STATE), {"value": "false", "days": 7})
        self.wd.click(self.wd.find("header button[aria-label='Toggle Sidebar']"))
        self.wd.click(self.wd.find("header button[aria-label='Toggle Sidebar']"))
        self.assertEqual(self.wd.execute(RECORDED_SIDEBAR_STATE), {"value": "true", "days": 7})

    def test_3b_collapsed_sidebar_names_a_group_on_hover(self):
        self.open("/owner-dashboard")
        self.wd.wait_for("return document.querySelector('aside')?.dataset.state === 'expanded';")
        self.wd.click(self.wd.find("header button[aria-label='Toggle Sidebar']"))
        self.wd.wait_for("return document.querySelector('aside').dataset.state === 'collapsed';")
        self.wd.hover(self.wd.find("aside button[aria-label='Inventory']"))
        self.wd.wait_for("return document.querySelector('[role=tooltip]')?.innerText === 'Inventory';", 10)
        self.wd.screenshot("sidebar-collapsed-tooltip-light.png")
        self.wd.click(self.wd.find("header button[aria-label='Toggle Sidebar']"))

    def test_4_owner_home_and_appearance(self):
        self.shoot_both_themes("/owner-dashboard", "owner-home", "Latest Sales")
        self.shoot_both_themes("/owner-dashboard/11-settings/08-appearance", "appearance", "Use Theme")
        # A stored theme that cannot be a class name falls back to light instead of breaking every start.
        self.open("/owner-dashboard/11-settings/08-appearance")
        self.set_theme("dark mode")
        self.open("/owner-dashboard/11-settings/08-appearance")
        self.wd.wait_for_text("Appearance & Theme")
        self.assertEqual(self.wd.execute("return document.documentElement.className;"), "light")
        self.assertEqual(json.loads(json.dumps(self.wd.execute(
            "return [...document.querySelectorAll('[aria-pressed=true]')].length;"))), 0)
        self.set_theme("light")

    def test_5_list_tables_fit_the_window(self):
        for name, price in ITEMS:
            self.assertTrue(self.bridge("create_inventory_item", {"input": dict(ITEM, name=name, price=price)})["ok"])
        items = self.bridge("list_inventory_items", {"search": "", "includeInactive": True})["value"]
        self.assertTrue(self.bridge("save_catalog_discount", {"input": {
            "id": None, "name": "Merienda Sale", "scope": "item", "target_item_id": items[0]["id"],
            "discount_type": "percentage", "value": 10, "min_purchase": 0, "is_active": True, "starts_at": None,
            "ends_at": None, "notes": "Afternoon promo"}})["ok"])
        self.assertTrue(self.bridge("save_catalog_charge", {"input": {
            "id": None, "name": "Packaging Fee", "charge_type": "fee", "scope": "item", "target_item_id": items[0]["id"],
            "rate_percent": 0, "fixed_amount": 5, "is_active": True, "sort_order": 1, "notes": "Takeout box"}})["ok"])
        # screen, the text it shows once loaded, and the tab that holds the saved rule
        screens = [
            ("/owner-dashboard/03-inventory/01-items", "Lumpiang Shanghai Platter", None),
            ("/owner-dashboard/03-inventory/02-counts", "Lumpiang Shanghai Platter", None),
            ("/owner-dashboard/04-catalog/01-categories", "Beverages", None),
            ("/owner-dashboard/04-catalog/03-discounts", "Merienda Sale", None),
            ("/owner-dashboard/04-catalog/04-taxes", "Packaging Fee", "Item Level"),
        ]
        for path, text, tab in screens:
            with self.subTest(screen=path):
                self.open(path)
                if tab:
                    self.wd.click(self.wd.find_by_text("button", tab))
                self.wd.wait_for_text(text)
                self.wd.wait_for("return !document.querySelector('[data-testid=loading-counter]');", 20)
                for table in self.wd.execute(TABLE_FIT):
                    self.assertFalse(table["sideways"])
                    # A row's buttons keep the cell's padding (12 px) to the table's right edge.
                    self.assertGreaterEqual(table["room"], 11.5)
        self.shoot_both_themes("/owner-dashboard/03-inventory/01-items", "item-library", "Lumpiang Shanghai Platter")

    def test_6_screen_behind_a_dialog_shows_no_scroll_bars(self):
        self.open("/service-terminal")
        for name, _ in ITEMS[:3]:
            self.wd.click(self.wd.find(f"button[aria-label='Add to Cart: {name}']"))
        self.wd.wait_for("return document.querySelectorAll('[aria-label=\"Cart lines\"] li').length === 3;")
        catalog = "return document.querySelector('#root [aria-label=Items]').scrollTop;"
        self.wd.execute("document.querySelector('#root [aria-label=Items]').scrollTop = 30;")
        self.assertEqual(self.wd.execute(catalog), 30)
        self.assertEqual(set(self.wd.execute(SCROLLED_BOXES)), {"auto"})
        self.wd.click(self.wd.find_by_text("button", "Complete Checkout"))
        self.wd.wait_for_text("Sale Receipt")
        # WebKitGTK would draw their bars across the dialog: the boxes behind it are clipped while it is open (from
        # the moment its scroll lock marks the body, an effect that may come a frame after the dialog's text).
        self.wd.wait_for("return document.body.hasAttribute('data-scroll-locked');", 10)
        self.assertEqual(set(self.wd.execute(SCROLLED_BOXES)), {"hidden"})
        self.wd.screenshot("sale-receipt-over-checkout-light.png")
        self.wd.click(self.wd.find_by_text("button", "Close"))
        self.wd.wait_for("return !document.body.hasAttribute('data-scroll-locked');", 10)
        self.assertEqual(set(self.wd.execute(SCROLLED_BOXES)), {"auto"})
        self.assertEqual(self.wd.execute(catalog), 30)

    def test_7_item_choices_show_their_names_and_prices_whole(self):
        items = self.bridge("list_inventory_items", {"search": "", "includeInactive": True})["value"]
        turon = next(item for item in items if item["name"] == "Turon")
        option = {"id": None, "price_delta": 0, "is_default": False, "sort_order": 0, "image_urls_json": None,
                  "inventory_item_id": None, "is_active": True}
        saved = self.bridge("save_catalog_modifier", {"input": {
            "id": None, "name": "Toppings", "description": None, "modifier_kind": "addon",
            "selection_type": "multiple", "min_select": 0, "max_select": 3, "is_required": False, "is_active": True,
            "image_urls_json": None, "item_ids": [turon["id"]], "options": [
                dict(option, name="Langka and Muscovado Caramel Drizzle", price_delta=1215.5, sort_order=0),
                dict(option, name="Ube Halaya", price_delta=20, sort_order=1)]}})
        self.assertTrue(saved["ok"], saved)
        for theme in ("light", "dark"):
            self.open("/service-terminal")
            self.set_theme(theme)
            self.open("/service-terminal")
            self.wd.click(self.wd.find("button[aria-label='Add to Cart: Turon']"))
            self.wd.wait_for_text("Choose up to 3")
            text = self.wd.execute("return document.querySelector('[role=dialog]').innerText;")
            for shown in ["Langka and Muscovado Caramel Drizzle", "Add-on • +PHP 1215.50", "Add-on • +PHP 20.00"]:
                self.assertIn(shown, text)
            self.assertEqual(self.wd.execute(CUT_OFF_TEXTS), [])
            time.sleep(0.3)
            self.wd.screenshot(f"item-choices-{theme}.png")
            self.wd.click(self.wd.find_by_text("button", "Cancel"))
        self.set_theme("light")

    def test_8_checkout_fits_the_window(self):
        # A shop-sized catalog of long names in six categories, and an item with many add-ons.
        categories = ["Rice Meals", "Noodles & Pasta", "Beverages", "Desserts & Merienda", "Breakfast Silog", "Sides"]
        for number in range(30):
            name = f"{ITEMS[number % len(ITEMS)][0]} No. {number + 1}"
            self.ok("create_inventory_item", {"input": dict(ITEM, name=name, category=categories[number % 6],
                                                            price=45 + number * 13.25)})
        items = self.ok("list_inventory_items", {"search": "", "includeInactive": True})
        platter = next(item for item in items if item["name"] == "Lumpiang Shanghai Platter")
        option = {"id": None, "price_delta": 15, "is_default": False, "image_urls_json": None,
                  "inventory_item_id": None, "is_active": True}
        self.ok("save_catalog_modifier", {"input": {
            "id": None, "name": "Sauces and Sides", "description": None, "modifier_kind": "addon",
            "selection_type": "multiple", "min_select": 0, "max_select": 10, "is_required": False,
            "is_active": True, "image_urls_json": None, "item_ids": [platter["id"]],
            "options": [dict(option, name=f"Sawsawan Choice {k + 1}", sort_order=k) for k in range(12)]}})
        for theme in ("light", "dark"):
            self.open("/service-terminal")
            self.set_theme(theme)
            self.open("/service-terminal")
            self.wd.wait_for("return document.querySelectorAll('[data-card]').length >= 20;")
            # Two rows of cards whole in the catalog, and an empty cart without a scroll bar of its own.
            self.assertGreaterEqual(self.wd.execute(WHOLE_CARD_ROWS), 2)
            self.assertEqual(self.wd.execute(OVERFLOWING, "cart-scroll"), 0)
            self.assertEqual(self.wd.execute(OVERFLOWING, "payment-scroll"), 0)
            time.sleep(0.3)
            self.wd.screenshot(f"checkout-empty-{theme}.png")

            # While paying, two cart lines stay whole in view.
            for name in ("Iced Tea", "Pandesal (Dozen)", "Halo-Halo Special"):
                self.add_to_cart(name)
            self.wd.wait_for("return document.querySelectorAll('[aria-label=\"Cart lines\"] li').length === 3;")
            self.wd.click(self.wd.find_by_label("Cash Received"))
            time.sleep(0.3)
            self.wd.screenshot(f"checkout-paying-{theme}.png")
            self.assertGreaterEqual(self.wd.execute(WHOLE_CART_LINES), 2)

            # The add-ons dialog: its body scrolls, its buttons stay inside it.
            self.add_to_cart("Lumpiang Shanghai Platter")
            self.wd.wait_for_text("Sawsawan Choice 12")
            box = self.wd.execute(DIALOG_BUTTONS)
            for text in ("Cancel", "Add to Cart (PHP 1499.99)"):
                self.assertIn(text, box["buttons"])
                self.assertLessEqual(box["buttons"][text], box["bottom"])
            self.assertLessEqual(box["bottom"], 700)
            time.sleep(0.3)
            self.wd.screenshot(f"checkout-addons-dialog-{theme}.png")
            self.wd.click(self.wd.find_by_text("button", "Cancel"))
        self.set_theme("light")

    def add_to_cart(self, name):
        button = self.wd.find(f"button[aria-label='Add to Cart: {name}']")
        self.wd.execute("arguments[0].scrollIntoView({block: 'center'});", {ELEMENT_KEY: button})
        self.wd.click(button)

    def test_9_a_referenced_payment_says_what_it_waits_for(self):
        self.open("/service-terminal")
        self.add_to_cart("Iced Tea")
        self.wd.click(self.wd.find_by_label("Payment Method"))
        self.wd.click(self.wd.find_by_text("[role=option]", "GCash"))
        self.wd.type(self.wd.find_by_label("Reference Number"), "GC-4410")
        self.wd.click(self.wd.find_by_text("button", "Complete Checkout"))
        self.wd.wait_for_text("Sale Receipt")
        self.wd.click(self.wd.find_by_text("button", "Close"))
        # The next sale stays on GCash: the button says why it waits and the reference field is in view.
        for item in ("Iced Tea", "Pandesal (Dozen)", "Halo-Halo Special"):
            self.add_to_cart(item)
        self.wd.wait_for_text("Enter the GCash reference number to check out.")
        self.assertTrue(self.wd.execute(IN_VIEW, "checkout-reference"))
        self.wd.screenshot("checkout-reference-needed-light.png")

    def press(self, key):
        """One key press sent to whatever holds the focus; answers what holds it afterwards."""
        self.wd.s("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})
        return self.wd.execute(FOCUS)

    def test_10_a_keyboard_sale_in_the_window(self):
        self.ok("create_inventory_item", {"input": dict(ITEM, name="Calamansi Juice", price=85, barcode="4800016000123")})
        self.open("/service-terminal")
        self.wd.wait_for("return document.activeElement?.getAttribute('aria-label') === 'Search catalog';", 20)
        presses = []

        def press(key, settle=None):
            presses.append(key)
            focus = self.press(key)
            if settle:
                self.wd.wait_for(settle, 10)
                focus = self.wd.execute(FOCUS)
            # The focus is somewhere to see, and inside the dialog while one is open.
            self.assertTrue(focus["visible"], focus)
            self.assertTrue(focus["inDialog"] or not focus["dialogOpen"], focus)
            return focus

        self.wd.s("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            a for ch in "4800016000123" for a in ({"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch})]}]})
        press(ENTER, "return document.querySelectorAll('[aria-label=\"Cart lines\"] li').length === 1;")
        self.assertEqual(press(ENTER)["name"], "amount")
        self.wd.s("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            a for ch in "100" for a in ({"type": "keyDown", "value": ch}, {"type": "keyUp", "value": ch})]}]})
        press(TAB)
        self.assertEqual(press(TAB)["label"], "Complete Checkout")
        press(ENTER, "return !!document.querySelector('[role=dialog]');")
        self.wd.screenshot("keyboard-sale-receipt-light.png")
        back = press(ESCAPE, "return !document.querySelector('[role=dialog]');")
        self.assertEqual((back["label"], back["value"]), ("Search catalog", ""))
        self.assertLessEqual(len(presses), 10)
        sale = self.ok("list_recent_sales", {"limit": 1})[0]
        self.assertEqual((sale["total"], sale["amount_paid"]), (85, 100))

    def shoot(self, name, theme):
        time.sleep(0.3)
        self.wd.screenshot(f"{name}-{theme}.png")

    def in_theme(self, path, theme):
        self.open(path)
        self.set_theme(theme)
        self.open(path)
        self.wd.wait_for("return !document.querySelector('[data-testid=loading-counter]');", 20)

    def assert_toast_clear(self, where):
        """A toast shows, and lies clear of every title in view and of every button of the page or open dialog."""
        self.wd.wait_for("return !!document.querySelector('[data-sonner-toast][data-mounted=true]');", 10)
        time.sleep(0.6)  # the toast has slid in
        boxes = self.wd.execute(TOASTS_AND_TITLES)
        self.assertTrue(boxes["toasts"] and boxes["titles"], boxes)
        overlaps = lambda a, b: a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]  # noqa: E731
        for toast in boxes["toasts"]:
            for other in boxes["titles"] + boxes["buttons"]:
                with self.subTest(where=where, toast=toast[0], covers=other[0]):
                    self.assertFalse(overlaps(toast, other), (toast, other))

    def test_9b_toasts_leave_titles_and_buttons_free(self):
        message = "Could not save Sales Report.csv: the folder is not writable. Choose another folder and try again."
        for theme in ("light", "dark"):
            # Over a page: the checkout with a cart, the header bar and the cart's first line beside the toast.
            self.in_theme("/service-terminal", theme)
            for name in ("Iced Tea", "Pandesal (Dozen)", "Halo-Halo Special"):
                self.add_to_cart(name)
            self.wd.execute(RAISE_TOAST, message)
            self.assert_toast_clear("checkout")
            self.shoot("toast-over-checkout", theme)
            # Over a list page whose header holds buttons.
            self.in_theme("/owner-dashboard/03-inventory/01-items", theme)
            self.wd.wait_for_text("Lumpiang Shanghai Platter")
            self.wd.execute(RAISE_TOAST, "Failed to load inventory items.")
            self.assert_toast_clear("item library")
            self.shoot("toast-over-item-library", theme)
            # Over the tallest dialog: the add-ons of an item with twelve of them.
            self.in_theme("/service-terminal", theme)
            self.add_to_cart("Lumpiang Shanghai Platter")
            self.wd.wait_for_text("Sawsawan Choice 12")
            self.wd.execute(RAISE_TOAST, message)
            self.assert_toast_clear("add-ons dialog")
            self.shoot("toast-over-dialog", theme)
            self.wd.click(self.wd.find_by_text("button", "Cancel"))
        self.set_theme("light")

    def test_9c_service_desk_screens_scroll_whole(self):
        items = {item["name"]: item for item in self.ok("list_inventory_items", {"search": "", "includeInactive": True})}
        sold = list(items.values())[:16]
        lines = [{"item_id": item["id"], "quantity": 1, "modifiers_json": None} for item in sold]
        self.ok("process_checkout", {"request": {"payment_method_code": "cash", "amount_paid": 50000, "lines": lines}})
        for n in range(12):
            self.ok("create_cash_movement", {"input": {"movement_type": "pay_in" if n % 2 else "pay_out",
                                                       "amount": 150 + n, "reason": "Change fund", "notes": None}})
        for theme in ("light", "dark"):
            # Pay In / Pay Out: "Refresh" on the search's row.
            self.in_theme("/service-terminal/07-cash/01-payout", theme)
            self.wd.wait_for_text("Change fund")
            rows = self.wd.execute("""
const search = document.querySelector('input[aria-label="Search cash movements"]').getBoundingClientRect();
const refresh = [...document.querySelectorAll('main button')].find((b) => b.innerText.trim() === 'Refresh').getBoundingClientRect();
return [search.top, search.bottom, refresh.top, refresh.bottom];
""")
            self.assertLess(rows[2], rows[1])
            self.assertGreater(rows[3], rows[0])
            self.assertEqual(self.wd.execute(SCROLLING_INSIDE)["boxes"], [])
            self.shoot("pay-in-out", theme)
            # Refund with a sale chosen: its receipt, taller than the window, scrolls with the page.
            self.in_theme("/service-terminal/06-returns/01-refund", theme)
            self.wd.wait_for_text(sold[-1]["name"])
            scrolling = self.wd.execute(SCROLLING_INSIDE)
            self.assertEqual(scrolling, {"page": True, "boxes": []})
            self.shoot("refund-sale-chosen", theme)
        self.set_theme("light")

    def test_9d_kiosk_security_log_scrolls_alone(self):
        for _ in range(30):
            self.bridge("verify_kiosk_security_pin", {"pin": "0000", "source": "kiosk-exit"})
        for theme in ("light", "dark"):
            self.in_theme("/owner-dashboard/09-kiosk/04-security", theme)
            self.wd.wait_for_text("kiosk-exit")
            scrolling = self.wd.execute(SCROLLING_INSIDE)
            # Either the list scrolls in a page that fits, or the page scrolls with the list grown whole.
            self.assertFalse(scrolling["page"] and scrolling["boxes"], scrolling)
            self.shoot("kiosk-security-logs", theme)
        self.set_theme("light")

    def test_9e_price_change_notice_leaves_the_cart_lines_free(self):
        items = {item["name"]: item for item in self.ok("list_inventory_items", {"search": "", "includeInactive": True})}
        names = ["Iced Tea", "Turon", "Pandesal (Dozen)", "Halo-Halo Special"]
        line = lambda record: {"item": record, "quantity": 1, "unit_price": record["price"], "modifiers_json": None,  # noqa: E731
                               "selected_options": [], "notes": None}
        total = sum(items[n]["price"] for n in names)
        draft = self.ok("create_held_order_draft", {"input": {
            "name": "Table 7", "total": total, "amount_paid": total, "payment_method_code": "cash",
            "payment_reference": None, "kiosk_session_id": None, "lines": [line(items[n]) for n in names]}})
        raised = dict(ITEM, name="Iced Tea", price=55)
        self.ok("update_inventory_item", {"itemId": items["Iced Tea"]["id"], "input": raised})
        for theme in ("light", "dark"):
            self.in_theme(f"/service-terminal?heldOrderId={draft['id']}", theme)
            self.wd.wait_for("return !!document.querySelector('[data-testid=price-change]');")
            self.wd.wait_for("return document.querySelectorAll('[aria-label=\"Cart lines\"] li').length === 4;")
            shown = self.wd.execute(NOTICE_AND_LINES)
            for top, _ in shown["lines"]:
                self.assertGreaterEqual(top, shown["notice"][1])
            self.assertGreaterEqual(self.wd.execute(WHOLE_CART_LINES), 2)
            self.shoot("checkout-price-change", theme)
        self.set_theme("light")


if __name__ == "__main__":
    unittest.main(verbosity=2)
