#!/usr/bin/env python3
"""Menu Visibility opened again and again in the real window on a shop built by bench/build_shop.py: the time from
the press of a menu link to the screen showing its first rows, its counts and its preview (taken inside the page),
and the memory of the program's own process and of its web process after each visit (PSS / USS, MiB; the web
process's after its heap was collected). A measure, not a test: figures are printed, never judged.

Usage: bench/menu_visibility_visits.py DATA_HOME [VISITS]   (the shop is copied first and the copy removed after)
       e.g. bench/build_shop.py --out /tmp/shop --items 500 --sales 2000 --copy-items 50000 --copy-out /tmp/shop50k
            bench/menu_visibility_visits.py /tmp/shop50k 20
"""
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
sys.path.insert(0, os.path.join(ROOT, "tests", "shell"))
from window_memory import LIGHT, Window, memory_mib  # noqa: E402
from window_test import descendants, process_name  # noqa: E402

MENU = "/owner-dashboard/09-kiosk/02-menu"
OPENED = """
const done = arguments[arguments.length - 1];
const start = performance.now();
history.pushState({}, '', arguments[0]);
dispatchEvent(new PopStateEvent('popstate', {state: {}}));
const ready = () => document.querySelector('[data-testid^=visibility-]:not([data-testid=visibility-counts])')
  && /\\d+ items shown \\| \\d+ visible in kiosk/.test(document.querySelector('[data-testid=visibility-counts]')?.innerText ?? '')
  && /\\d+ visible items/.test(document.body.innerText) && !/Loading/.test(document.body.innerText);
const poll = () => ready() ? requestAnimationFrame(() => done(performance.now() - start)) : setTimeout(poll, 5);
poll();
"""


def program_pid(driver_pid):
    """The program's own process, started by the driver."""
    for pid in descendants(driver_pid):
        if process_name(pid).startswith("korvane-pos"):
            return pid
    raise RuntimeError("no korvane-pos below the driver")


def main():
    shop, visits = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 20
    tmp = tempfile.mkdtemp(prefix="korvane-menu-")
    copy = os.path.join(tmp, "data")
    shutil.copytree(shop, copy)
    window = Window(os.path.join(ROOT, "build", "korvane-pos"), copy, tmp)
    main_pid = program_pid(window.driver.pid)
    try:
        print("start: web", "%.0f/%.0f" % window.measure(), "main", "%.0f/%.0f" % memory_mib(main_pid), flush=True)
        for n in range(visits):
            window.visit(LIGHT)
            took = window.wd.execute_async(OPENED, MENU)
            time.sleep(0.5)  # the screen's last answers have landed
            web = window.measure()
            mine = memory_mib(main_pid)
            print(f"visit {n + 1}: opened in {took:.0f} ms; web PSS/USS {web[0]:.0f}/{web[1]:.0f} MiB; "
                  f"main PSS/USS {mine[0]:.0f}/{mine[1]:.0f} MiB", flush=True)
    finally:
        window.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
