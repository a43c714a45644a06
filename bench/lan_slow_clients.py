#!/usr/bin/env python3
"""Polling kiosks beside idle and slow connections on one LAN server (loopback).

Opens `--idle` connections that send nothing and `--slow` connections that send one header line
every `--slow-interval` seconds and never finish their request, then runs `--kiosks` clients that
each poll `--path` over one keep-alive connection every `--poll` seconds for `--seconds` seconds.
Prints the kiosks' answer times (p50, p99, max), how many polls got no answer, and when the server
closed the idle and slow connections.

Usage: lan_slow_clients.py PORT [--idle 1000] [--slow 50] [--kiosks 20] [--seconds 30] ...
"""
import argparse
import asyncio
import resource
import sys
import time


async def read_answer(reader):
    """Reads one HTTP/1.1 answer with a Content-Length body; returns the status."""
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    length = 0
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "content-length":
            length = int(value.strip())
    if length:
        await reader.readexactly(length)
    return status


async def kiosk(host, port, path, poll, until, timeout, times, failures):
    reader = writer = None
    while time.monotonic() < until:
        started = time.monotonic()
        try:
            if writer is None:
                reader, writer = await asyncio.wait_for(asyncio.open_connection(host, port), timeout)
            writer.write(f"GET {path} HTTP/1.1\r\nHost: {host}\r\nAccept: */*\r\n\r\n".encode())
            await asyncio.wait_for(read_answer(reader), timeout)
            times.append(time.monotonic() - started)
        except (asyncio.TimeoutError, OSError, asyncio.IncompleteReadError, ValueError, IndexError):
            failures.append(time.monotonic() - started)
            if writer is not None:
                writer.close()
            reader = writer = None
        await asyncio.sleep(max(0.0, poll - (time.monotonic() - started)))
    if writer is not None:
        writer.close()


async def watch_close(reader, opened, closed):
    """Records how long after opening the server closed the connection."""
    try:
        while await reader.read(4096):
            pass
    except OSError:
        pass
    closed.append(time.monotonic() - opened)


async def idle_connection(host, port, closed, tasks):
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection(host, port), 5)
    except (OSError, asyncio.TimeoutError):
        return None
    tasks.append(asyncio.ensure_future(watch_close(reader, time.monotonic(), closed)))
    return writer


async def slow_connection(host, port, interval, seconds, closed, tasks):
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection(host, port), 5)
    except (OSError, asyncio.TimeoutError):
        return
    until = time.monotonic() + seconds
    opened = time.monotonic()
    done = []
    watcher = asyncio.ensure_future(watch_close(reader, opened, done))
    tasks.append(watcher)
    try:
        writer.write(f"GET /api/ping HTTP/1.1\r\nHost: {host}\r\n".encode())
        n = 0
        while time.monotonic() < until and not done:
            await asyncio.sleep(interval)
            n += 1
            writer.write(f"X-Slow-{n}: {n}\r\n".encode())
            await writer.drain()
    except OSError:
        pass
    await asyncio.sleep(0)
    if done:
        closed.append(done[0])
    watcher.cancel()
    writer.close()


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))]


async def main(args):
    host, port = "127.0.0.1", args.port
    idle_closed, slow_closed, tasks = [], [], []
    writers = []
    for start in range(0, args.idle, 100):
        batch = [idle_connection(host, port, idle_closed, tasks) for _ in range(min(100, args.idle - start))]
        writers += [w for w in await asyncio.gather(*batch) if w is not None]
    slow = [asyncio.ensure_future(slow_connection(host, port, args.slow_interval, args.seconds, slow_closed, tasks))
            for _ in range(args.slow)]
    await asyncio.sleep(0.5)
    until = time.monotonic() + args.seconds
    times, failures = [], []
    kiosks = [asyncio.ensure_future(kiosk(host, port, args.path, args.poll, until, args.timeout, times, failures))
              for _ in range(args.kiosks)]
    await asyncio.gather(*kiosks)
    await asyncio.gather(*slow)
    for w in writers:
        w.close()
    for t in tasks:
        t.cancel()
    ms = lambda s: f"{s * 1000:.1f} ms"
    print(f"kiosks: {args.kiosks} polling {args.path} every {args.poll}s for {args.seconds}s "
          f"beside {args.idle} idle and {args.slow} slow connections")
    print(f"  idle connections opened: {len(writers)} of {args.idle}")
    print(f"  answers {len(times)}, no answer within {args.timeout}s: {len(failures)}")
    if times:
        print(f"  answer time p50 {ms(percentile(times, 50))}, p99 {ms(percentile(times, 99))}, max {ms(max(times))}")
    for name, closed, total in (("idle", idle_closed, args.idle), ("slow", slow_closed, args.slow)):
        if closed:
            print(f"  {name}: {len(closed)} of {total} closed by the server, "
                  f"after {min(closed):.1f}-{max(closed):.1f} s")
        else:
            print(f"  {name}: none of {total} closed by the server within {args.seconds}s")
    return 0 if times and not failures and percentile(times, 99) < args.goal_ms / 1000.0 else 1


if __name__ == "__main__":
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("port", type=int)
    p.add_argument("--idle", type=int, default=1000)
    p.add_argument("--slow", type=int, default=50)
    p.add_argument("--slow-interval", type=float, default=3.0)
    p.add_argument("--kiosks", type=int, default=20)
    p.add_argument("--poll", type=float, default=2.0)
    p.add_argument("--seconds", type=float, default=30.0)
    p.add_argument("--timeout", type=float, default=10.0)
    p.add_argument("--path", default="/api/kiosk/session/S-1/receipt")
    p.add_argument("--goal-ms", type=float, default=100.0)
    a = p.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = a.idle + a.slow + a.kiosks + 64
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))
    sys.exit(asyncio.run(main(a)))
