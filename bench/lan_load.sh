#!/usr/bin/env bash
# Load benchmark of the LAN API on loopback, with wrk: /api/kiosk/availability and /api/kiosk/catalog
# (2,000 items, 50 connections, a browser's Accept-Encoding) against /api/ping on the same server in
# the same run (the two alternated), printing each one's throughput and p99 and the ratio to ping.
# Goal for availability: at least 50% of ping's requests per second, p99 at most 50 ms.
# With --slow-clients it then runs bench/lan_slow_clients.py: 20 polling kiosks beside 1,000 idle
# and 50 slow connections (goal: every poll answered in under 100 ms).
# Usage: bench/lan_load.sh [build-dir or korvane-bridge] [seconds] [--slow-clients]
set -euo pipefail
target=${1:-build}
seconds=${2:-10}
slow=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
if [ -d "$target" ]; then bridge="$target/korvane-bridge"; else bridge="$target"; fi
[ -x "$bridge" ] || { echo "no $bridge: build first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/install-deps)" >&2; exit 1; }

data=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$data"' EXIT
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

accept='Accept-Encoding: gzip, deflate, br'
# Prints "requests/s p99-ms" of one wrk run.
measure() {
  wrk -t4 -c50 -d"${seconds}s" --timeout 10s --latency -H "$accept" "http://127.0.0.1:$port$1" | awk '
    /Requests\/sec/ { rps = $2 }
    / 99%/ { v = $2; ms = v + 0; if (v ~ /us$/) ms /= 1000; else if (v ~ /[0-9]s$/) ms *= 1000; p99 = ms }
    / Non-2xx/ { bad = $NF }
    END { printf "%.1f %.1f %s\n", rps, p99, (bad ? bad : 0) }'
}

echo "LAN API, 2,000 items, 50 connections, ${seconds}s per run, '$accept'"
for path in /api/kiosk/availability /api/kiosk/catalog; do
  read -r ping1 ping1_p99 _ < <(measure /api/ping)
  read -r rps1 p99_1 bad1 < <(measure "$path")
  read -r rps2 p99_2 bad2 < <(measure "$path")
  read -r ping2 ping2_p99 _ < <(measure /api/ping)
  ping=$(awk -v a="$ping1" -v b="$ping2" 'BEGIN { printf "%.1f", (a + b) / 2 }')
  rps=$(awk -v a="$rps1" -v b="$rps2" 'BEGIN { printf "%.1f", (a + b) / 2 }')
  p99=$(awk -v a="$p99_1" -v b="$p99_2" 'BEGIN { print (a > b ? a : b) }')
  ping_p99=$(awk -v a="$ping1_p99" -v b="$ping2_p99" 'BEGIN { print (a > b ? a : b) }')
  ratio=$(awk -v a="$rps" -v b="$ping" 'BEGIN { printf "%.1f", (b > 0 ? 100 * a / b : 0) }')
  printf '%-26s %8s req/s  p99 %6s ms   (non-2xx %s)\n' "$path" "$rps" "$p99" "$((bad1 + bad2))"
  printf '%-26s %8s req/s  p99 %6s ms\n' "/api/ping" "$ping" "$ping_p99"
  printf '%-26s %7s%% of ping\n' "  ratio" "$ratio"
done

if [ "$slow" = "--slow-clients" ]; then
  echo
  python3 "$here/lan_slow_clients.py" "$port" --seconds 30 || true
fi
