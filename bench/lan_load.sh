#!/usr/bin/env bash
# Load benchmark of the LAN API: requests per second and latency of /api/kiosk/catalog (2,000 items)
# and /api/kiosk/availability with 50 concurrent connections on loopback, using wrk.
# Usage: bench/lan_load.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
bridge="$build/korvane-bridge"
[ -x "$bridge" ] || { echo "no $bridge: build first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/install-deps)" >&2; exit 1; }

data=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# First start creates the database; then 2,000 kiosk items go straight into it.
echo '{"cmd":"get_local_ip"}' | "$bridge" >/dev/null
db="$data/com.korvane.point.of.sale/korvane_pos.db"
sqlite3 "$db" <<SQL
INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'Bench Store', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO inventory_items (name, category, price, stock_qty, unit, created_at, updated_at)
SELECT 'Item ' || i, 'Category ' || (i % 12), 10 + (i % 90), i % 7, 'pcs', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM n;
SQL

# The bridge runs until its standard input closes: keep a fifo open for the length of the run.
mkfifo "$data/in"
"$bridge" --lan-port "$port" <"$data/in" >/dev/null &
pid=$!
exec 3>"$data/in"
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$port/api/ping" >/dev/null && break
  sleep 0.1
done

for path in /api/kiosk/catalog /api/kiosk/availability; do
  echo "== GET $path (2,000 items, 50 connections, ${seconds}s)"
  wrk -t4 -c50 -d"${seconds}s" --latency "http://127.0.0.1:$port$path" | sed -n '1,20p'
done
