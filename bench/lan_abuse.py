#!/usr/bin/env python3
"""Honest phones beside each hostile client of the LAN API (loopback), timed against a goal.

Starts korvane-bridge on a fresh data folder, then runs each attack of tests/lan/hostile_clients.py while
10 phones on other addresses order and poll their receipts, and prints per attack the phones' answer
times (orders and polls apart), what the attacker saw and the server's memory before and after.
Goal: every honest request answered within --goal-ms (1 s). While another program holds the database's
write lock, an order cannot be written until it lets go: that case holds the polls to the goal only.

Usage: lan_abuse.py [BRIDGE] [--rounds 5] [--goal-ms 1000] [--only SUBSTRING]
"""
import argparse
import glob
import json
import os
import resource
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lan"))
from hostile_clients import ATTACKS, Bridge, Phones, rss_mib, start_bridge_item  # noqa: E402


def main(args):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < 12000:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(12000, hard), hard))
    data = tempfile.TemporaryDirectory()

    server = Bridge(args.bridge, data.name)
    bridge, port, call = server.process, server.port, server.call
    failed = []
    try:
        item_id, picture = start_bridge_item(call)
        database = glob.glob(os.path.join(data.name, "*", "korvane_pos.db"))[0]
        context = {"database": database, "item_id": item_id, "picture": picture}
        goal = args.goal_ms / 1000.0
        quiet = Phones(port, item_id, first_address=200, rounds=args.rounds).run()
        print(quiet.summary("no attack"), flush=True)
        for name, start, head_start in ATTACKS:
            if args.only and args.only not in name:
                continue
            before = rss_mib(bridge.pid)
            attack = start(port, context)
            time.sleep(head_start)
            phones = Phones(port, item_id, first_address=200, rounds=args.rounds,
                            fresh_connections="idle" in name).run()
            peak = rss_mib(bridge.pid)
            outcome = attack.stop()
            print(f"{phones.summary(name)}\n    attack saw {outcome}\n"
                  f"    server memory {before:.0f} MiB before, {peak:.0f} MiB under attack, "
                  f"{rss_mib(bridge.pid):.0f} MiB after", flush=True)
            kinds = ["polls"] if name.startswith("another program") else ["orders", "polls"]
            if bridge.poll() is not None:
                print(f"    the server ended (exit status {bridge.returncode})", flush=True)
                failed.append(name)
                break
            if phones.answered != phones.sent or any(phones.slowest(k) > goal for k in kinds):
                failed.append(name)
    finally:
        server.close()
        data.cleanup()
    print(f"goal ({args.goal_ms:.0f} ms, every honest request answered): "
          + ("met beside every attack" if not failed else "missed beside " + ", ".join(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("bridge", nargs="?", default="build/korvane-bridge")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--goal-ms", type=float, default=1000.0)
    p.add_argument("--only", default="")
    sys.exit(main(p.parse_args()))
