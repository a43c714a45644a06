#!/usr/bin/env python3
"""Memory of the window's web process on every screen, for shops built by bench/build_shop.py, each figure beside
the first (small) shop's.

For every shop (NAME=DATA_HOME) a copy of its data folder is opened by the real program (build/korvane-pos) under a
private Xvfb, driven through WebKitWebDriver as the window tests drive it. The page moves between screens as a click
on a menu does (the router's history, no page load), so whatever a screen keeps after it is left stays measured.
Figures are the proportional set size (PSS) and the unique set size (USS, its private pages) from
/proc/<pid>/smaps_rollup of the program's WebKitWebProcess child, in MiB, read after the screen shows its data (its text stops changing) and the page's heap was collected:
  - each screen of the owner dashboard and the service terminal, and the peak over them;
  - the light screen (appearance) at the start and again after all of them (what the screens kept);
  - 10 round trips item library -> checkout -> transaction history, the figure on arrival back at the item
    library each time: lowest and highest, their spread (highest / lowest - 1), and the mean of the last three
    against the mean of the first three (a screen that keeps what it held grows from trip to trip).
A measure, not a test: figures are printed, never judged. Only the local window, bounded in time.

Usage: bench/window_memory.py [--program build/korvane-pos] [--trips 10] [--trips-only] small=DIR shop5k=DIR [...]
       (DIR is the XDG_DATA_HOME of a shop; the shop is copied first and the copy removed after.)
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "shell"))
from window_driver import (START_URL, WebDriver, fresh_environment, free_port, start_xvfb,  # noqa: E402
                           wait_for_port, FORCE_COLLECTIONS)
from window_test import descendants, process_name  # noqa: E402

OWNER_ROOT = "/owner-dashboard"
SERVICE_ROOT = "/service-terminal"
LIGHT = OWNER_ROOT + "/11-settings/08-appearance"
TRIP = [OWNER_ROOT + "/03-inventory/01-items", SERVICE_ROOT, SERVICE_ROOT + "/03-transactions/01-history"]

# In-page navigation, as a menu link does it: the router follows the history's popstate.
GO = """
history.pushState({}, '', arguments[0]);
dispatchEvent(new PopStateEvent('popstate', {state: {}}));
"""
# The page's text and how many elements it has: the screen has settled when these stop changing (and it no longer
# says it is loading).
SHAPE = """
const text = document.body.innerText;
if (/Loading/.test(text)) return performance.now();
return [location.pathname, text.length, document.getElementsByTagName('*').length];
"""


def objects(text):
    """The texts of the {...} objects at the top level of an array's text (no braces inside strings assumed)."""
    out, depth, start = [], 0, None
    for i, ch in enumerate(text):
        if ch == "{":
            if depth == 0:
                start = i
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                out.append(text[start:i + 1])
    return out


def screens():
    """The paths of every built screen of both dashboards, read from the route table (groups and their pages)."""
    with open(os.path.join(ROOT, "ui", "src", "app", "routes.ts")) as f:
        text = f.read()
    out = []
    for table, root in (("OWNER_TABLE", OWNER_ROOT), ("SERVICE_TABLE", SERVICE_ROOT)):
        body = text[text.index(f"const {table}"):]
        body = body[body.index("[") + 1:body.index("\n];")]
        for group in objects(body):
            path = re.search(r'path: "([^"]*)"', group).group(1)
            pages = group[group.index("pages: [") + len("pages: ["):] if "pages: [" in group else ""
            own = group[:group.index("pages: [")] if pages else group
            if "screen:" in own:
                out.append(root + ("/" + path if path else ""))
            for page in objects(pages):
                if "screen:" in page:
                    out.append(f"{root}/{path}/" + re.search(r'path: "([^"]*)"', page).group(1))
    return out


def web_process(driver_pid):
    for pid in descendants(driver_pid):
        if process_name(pid).startswith("WebKitWebProces"):
            return pid
    raise RuntimeError("no WebKitWebProcess below the driver")


def memory_mib(pid):
    """(PSS, USS) in MiB. USS, the pages no other process shares, does not move when other programs on the machine
    happen to map the same libraries, as PSS does: it shows a screen's own growth more steadily."""
    pss = uss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key == "Pss":
                pss = int(rest.split()[0])
            elif key in ("Private_Clean", "Private_Dirty"):
                uss += int(rest.split()[0])
    return pss / 1024, uss / 1024


class Window:
    def __init__(self, program, data_home, tmp):
        self.env = fresh_environment(tmp)
        self.env["XDG_DATA_HOME"] = data_home
        self.xvfb, self.env["DISPLAY"] = start_xvfb(self.env)
        port = free_port()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(port)
        self.wd = WebDriver(port)
        self.wd.start(program, ())
        self.wd.wait_for("return document.readyState === 'complete' && !!window.webkit;", 60)
        self.wd.execute("sessionStorage.setItem('korvane-intro-complete', 'true');")
        self.wd.s("POST", "/url", {"url": START_URL.rstrip("/") + LIGHT})
        self.wd.wait_for("return document.readyState === 'complete' && !!window.webkit;", 60)
        self.pid = web_process(self.driver.pid)

    def close(self):
        try:
            self.wd.stop()
        except Exception:
            pass
        for p in (self.driver, self.xvfb):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()

    def visit(self, path, settle=1.0, limit=45):
        """Goes to the screen and waits until it has settled; answers the seconds that took."""
        start = time.monotonic()
        self.wd.execute(GO, path)
        last, since = None, time.monotonic()
        while time.monotonic() - start < limit:
            shape = self.wd.execute(SHAPE)
            if shape != last:
                last, since = shape, time.monotonic()
            elif time.monotonic() - since >= settle:
                break
            time.sleep(0.2)
        return time.monotonic() - start

    def measure(self):
        """(PSS, USS) after the page's heap was collected: the lowest of three readings a second apart, as the
        engine gives freed memory back to the system on a timer of its own."""
        self.wd.execute_async(FORCE_COLLECTIONS, 2)
        readings = []
        for _ in range(3):
            time.sleep(1)
            readings.append(memory_mib(self.pid))
        return min(r[0] for r in readings), min(r[1] for r in readings)


def run_shop(program, data_home, trips, every_screen=True):
    tmp = tempfile.mkdtemp(prefix="korvane-memory-")
    copy = os.path.join(tmp, "data")
    shutil.copytree(data_home, copy)
    window = Window(program, copy, tmp)
    figures = {"start": window.measure(), "screens": {}, "after": (0.0, 0.0), "trips": []}
    try:
        for path in screens() if every_screen else []:
            took = window.visit(path)
            figures["screens"][path] = window.measure()
            pss, uss = figures["screens"][path]
            print(f"  {path}: PSS {pss:.0f} / USS {uss:.0f} MiB (settled in {took:.1f} s)", file=sys.stderr, flush=True)
        window.visit(LIGHT)
        figures["after"] = window.measure()
        for _ in range(trips):
            for path in TRIP:
                window.visit(path)
            figures["trips"].append(window.measure())
    finally:
        window.close()
        shutil.rmtree(tmp, ignore_errors=True)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "korvane-pos"))
    parser.add_argument("--trips", type=int, default=10)
    parser.add_argument("--trips-only", action="store_true", help="leave out the pass over every screen")
    parser.add_argument("shops", nargs="+", help="NAME=DATA_HOME")
    args = parser.parse_args()
    shops = [s.split("=", 1) for s in args.shops]
    results = {}
    for name, home in shops:
        print(f"measuring {name} ...", file=sys.stderr, flush=True)
        results[name] = run_shop(os.path.abspath(args.program), os.path.abspath(home), args.trips, not args.trips_only)
    names = [n for n, _ in shops]
    with open("/proc/loadavg") as f:
        print("load average:", " ".join(f.read().split()[:3]))
    cell = lambda v: f"{v[0]:>10.0f} /{v[1]:>5.0f}"  # noqa: E731
    print("web process memory, MiB: PSS / USS")
    print(f"{'screen':52}" + "".join(f"{n:>18}" for n in names))
    print(f"{'(start, light screen)':52}" + "".join(cell(results[n]["start"]) for n in names))
    for path in results[names[0]]["screens"]:
        print(f"{path:52}" + "".join(cell(results[n]["screens"][path]) for n in names))
    peak = lambda n, i: max((v[i] for v in results[n]["screens"].values()), default=0)  # noqa: E731
    print(f"{'peak on a screen':52}" + "".join(cell((peak(n, 0), peak(n, 1))) for n in names))
    print(f"{'light screen again, after every screen':52}" + "".join(cell(results[n]["after"]) for n in names))
    print(f"round trips {' -> '.join(p.rsplit('/', 1)[-1] or 'checkout' for p in TRIP)}, on arrival back:")
    for n in names:
        for i, kind in ((0, "PSS"), (1, "USS")):
            t = [v[i] for v in results[n]["trips"]]
            spread = (max(t) / min(t) - 1) * 100 if t and min(t) > 0 else 0
            first, last = sum(t[:3]) / len(t[:3]), sum(t[-3:]) / len(t[-3:])
            print(f"  {n} {kind}: " + " ".join(f"{v:.0f}" for v in t) +
                  f"  (low {min(t):.0f}, high {max(t):.0f}, spread {spread:.1f} %; first three {first:.0f}, "
                  f"last three {last:.0f}: {(last / first - 1) * 100:+.1f} %)")


if __name__ == "__main__":
    main()
