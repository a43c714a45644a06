#!/usr/bin/env python3
"""The Backup & Restore screen in the real program: a long restore shows how far it is while the window keeps
drawing, and a damaged file is told in a short sentence with what to do, in light and dark."""
import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service_desk_window_test import PRESS  # noqa: E402
from window_driver import WindowTestCase  # noqa: E402

# The progress line once it counts, when it differs from arguments[0].
PROGRESS = """
const bar = document.querySelector('[role=progressbar][aria-label="Backup progress"]');
const text = bar && bar.getAttribute('aria-valuenow') !== null ? bar.parentElement.innerText : null;
return text && text !== arguments[0] ? text : null;
"""
TOAST = """
const toasts = [...document.querySelectorAll('[data-sonner-toast]')].filter((t) => t.innerText.includes(arguments[0]));
return toasts.length ? toasts[toasts.length - 1].innerText : null;
"""


class BackupWindowTest(WindowTestCase):
    def database(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "com.korvane.point.of.sale", "korvane_pos.db")

    def restore(self, path):
        self.wd.execute("""
            const field = document.querySelector('input[aria-label="Backup file path"]');
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, arguments[0]);
            field.dispatchEvent(new Event('input', {bubbles: true}));""", path)
        self.assertTrue(self.wd.execute(PRESS, "Import from Path", 1))
        self.wd.wait_for("return !!document.querySelector('[role=dialog]');")
        self.wd.execute("[...document.querySelectorAll('[role=dialog] button')]"
                        ".find((b) => b.textContent.trim() === 'Restore').click();")

    def test_a_long_restore_shows_its_progress_and_a_damaged_file_says_what_to_do(self):
        self.go_home()
        # A shop whose backup is well above 64 MiB: 100 suppliers with 1 MiB notes each.
        db = sqlite3.connect(self.database())
        db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                   "INSERT INTO suppliers (name, notes) SELECT 'S' || i, hex(randomblob(524288)) FROM n")
        db.commit()
        db.close()
        backup = self.ok("create_system_backup", {"secure": False})
        self.assertGreater(backup["size_bytes"], 100 * 1024 * 1024)
        damaged = os.path.join(self.tmp, "damaged.json")
        with open(backup["file_path"], "rb") as whole, open(damaged, "wb") as cut:
            cut.write(whole.read(5 * 1024 * 1024))

        for theme in ("light", "dark"):
            self.open("/owner-dashboard/10-system/01-backup")
            self.wd.execute("localStorage.setItem('korvane-theme', arguments[0]);", theme)
            self.open("/owner-dashboard/10-system/01-backup")
            self.wd.wait_for_text("Available Local Backups", 60)
            self.restore(backup["file_path"])
            # The line moves on while the back end works: the window keeps drawing.
            first = self.wd.wait_for(PROGRESS, 60, "")
            self.wd.screenshot(f"backup-restoring-{theme}.png")
            self.wd.wait_for(PROGRESS, 60, first)
            self.wd.wait_for(TOAST, 120, "Restore complete.")
            self.assertEqual(self.ok("get_backup_progress")["active"], False)

            self.restore(damaged)
            told = self.wd.wait_for(TOAST, 60, "choose another backup file")
            self.assertLess(len(told), 300)
            self.assertIn("Nothing was changed.", told)
            self.wd.screenshot(f"backup-damaged-{theme}.png")
        self.wd.execute("localStorage.setItem('korvane-theme', 'light');")


if __name__ == "__main__":
    unittest.main()
