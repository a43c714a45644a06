#!/usr/bin/env bash
# Load benchmark of the LAN API on loopback, with wrk: /api/kiosk/availability and /api/kiosk/catalog
# (2,000 items, 50 connections, a browser's Accept-Encoding) against /api/ping on the same server in
# the same run (the two alternated), printing each one's throughput and p99 and the ratio to ping.
# Goal for availability: at least 50% of ping's requests per second, p99 at most 50 ms.
# Three cases:
#   plain      every request answered with the whole (compressed) body;
#   polling    kiosks that send the ETag they hold (If-None-Match) and get 304 Not Modified;
#   sales      a cash sale through the program's own command line every 100 ms while the kiosks read,
#              so that the bodies are rebuilt after every sale (ping is measured under the same sales).
# Each line also shows the CPU used by wrk and by the server during the run (in cores), so that a
# load generator running out of CPU can be told from a slow server, and the load average is printed.
# With --slow-clients it then runs bench/lan_slow_clients.py: 20 polling kiosks beside 1,000 idle
# and 50 slow connections (goal: every poll answered in under 100 ms).
# Usage: bench/lan_load.sh [build-dir or korvane-bridge] [seconds] [--slow-clients]
# KORVANE_LAN_CASES="plain polling sales" chooses the cases.
set -euo pipefail
target=${1:-build}
seconds=${2:-10}
slow=${3:-}
cases=${KORVANE_LAN_CASES:-plain polling sales}
here=$(cd "$(dirname "$0")" && pwd)
if [ -d "$target" ]; then bridge="$target/korvane-bridge"; else bridge="$target"; fi
[ -x "$bridge" ] || { echo "no $bridge: build first" >&2; exit 1; }
if ! command -v wrk >/dev/null; then
  echo "wrk is not installed: this benchmark needs it (Debian package 'wrk', listed in scripts/install-deps)" >&2
  exit 1
fi
for tool in curl sqlite3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps)" >&2; exit 1; }
done

data=$(mktemp -d)
pid=
seller=
trap '[ -n "$seller" ] && kill "$seller" 2>/dev/null; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# First start creates the database; then 2,000 kiosk items go straight into it. Item 1 is the one
# sold in the sales case, with stock for every sale.
echo '{"cmd":"get_local_ip"}' | "$bridge" >/dev/null
db="$data/com.korvane.point.of.sale/korvane_pos.db"
sqlite3 "$db" <<SQL
INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'Bench Store', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO inventory_items (name, category, price, stock_qty, unit, created_at, updated_at)
SELECT 'Item ' || i, 'Category ' || (i % 12), 10 + (i % 90), CASE WHEN i = 1 THEN 1000000 ELSE i % 7 END, 'pcs',
       CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM n;
SQL

# The bridge runs until its standard input closes: keep a fifo open for the length of the run. The
# sales case writes its sales into the same fifo.
mkfifo "$data/in"
"$bridge" --lan-port "$port" <"$data/in" >/dev/null &
pid=$!
exec 3>"$data/in"
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$port/api/ping" >/dev/null && break
  sleep 0.1
done

accept='Accept-Encoding: gzip, deflate, br'
ticks=$(getconf CLK_TCK)
server_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Prints "requests/s p99-ms non-2xx bytes-per-answer wrk-cores server-cores" of one wrk run; extra
# arguments go to wrk. wrk counts 3xx answers as good ones: the bytes per answer tell 304s from bodies.
measure() {
  local path=$1 before after out
  shift
  before=$(server_ticks)
  # `times` in the subshell reports the CPU of its children: wrk's.
  out=$( (wrk -t4 -c50 -d"${seconds}s" --timeout 10s --latency -H "$accept" "$@" "http://127.0.0.1:$port$path"; times) )
  after=$(server_ticks)
  awk -v seconds="$seconds" -v server=$(( after - before )) -v hz="$ticks" '
    function secs(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t }
    /Requests\/sec/ { rps = $2 }
    / 99%/ { v = $2; ms = v + 0; if (v ~ /us$/) ms /= 1000; else if (v ~ /[0-9]s$/) ms *= 1000; p99 = ms }
    / Non-2xx/ { bad = $NF }
    /Transfer\/sec/ { v = $2; b = v + 0; if (v ~ /KB$/) b *= 1024; else if (v ~ /MB$/) b *= 1048576; else if (v ~ /GB$/) b *= 1073741824 }
    /^[0-9]+m[0-9.]+s [0-9]+m[0-9.]+s$/ { n++; if (n == 2) wrk = secs($1) + secs($2) }
    END { printf "%.1f %.1f %s %d %.2f %.2f\n", rps, p99, (bad ? bad : 0), (rps > 0 ? b / rps : 0), wrk / seconds, server / hz / seconds }' <<<"$out"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Measures `path` (with extra wrk arguments) against ping, alternated: ping, path, path, ping.
compare() {
  local label=$1 path=$2
  shift 2
  read -r ping1 ping1_p99 _ _ pwrk1 psrv1 < <(measure /api/ping)
  read -r rps1 p99_1 bad1 size wrk1 srv1 < <(measure "$path" "$@")
  read -r rps2 p99_2 bad2 _ wrk2 srv2 < <(measure "$path" "$@")
  read -r ping2 ping2_p99 _ _ pwrk2 psrv2 < <(measure /api/ping)
  local ping rps p99 ping_p99 ratio
  ping=$(awk -v a="$ping1" -v b="$ping2" 'BEGIN { printf "%.1f", (a + b) / 2 }')
  rps=$(awk -v a="$rps1" -v b="$rps2" 'BEGIN { printf "%.1f", (a + b) / 2 }')
  p99=$(awk -v a="$p99_1" -v b="$p99_2" 'BEGIN { print (a > b ? a : b) }')
  ping_p99=$(awk -v a="$ping1_p99" -v b="$ping2_p99" 'BEGIN { print (a > b ? a : b) }')
  ratio=$(awk -v a="$rps" -v b="$ping" 'BEGIN { printf "%.1f", (b > 0 ? 100 * a / b : 0) }')
  printf '%-32s %8s req/s  p99 %6s ms  %6s B/answer  non-2xx %-5s cpu wrk %s/%s server %s/%s\n' \
    "$label" "$rps" "$p99" "$size" "$((bad1 + bad2))" "$wrk1" "$wrk2" "$srv1" "$srv2"
  printf '%-32s %8s req/s  p99 %6s ms  %34s cpu wrk %s/%s server %s/%s\n' \
    "  /api/ping" "$ping" "$ping_p99" "" "$pwrk1" "$pwrk2" "$psrv1" "$psrv2"
  printf '%-32s %7s%% of ping   (load %s)\n' "  ratio" "$ratio" "$(load)"
}

echo "LAN API, 2,000 items, 50 connections, ${seconds}s per run, '$accept', load $(load)"
for c in $cases; do
  case $c in
    plain)
      compare /api/kiosk/availability /api/kiosk/availability
      compare /api/kiosk/catalog /api/kiosk/catalog
      ;;
    polling)
      # The tag a kiosk holds after its first answer; every poll is then answered 304.
      for path in /api/kiosk/availability /api/kiosk/catalog; do
        etag=$(curl -fs -o /dev/null -D - -H "$accept" "http://127.0.0.1:$port$path" | tr -d '\r' |
               awk -F': ' 'tolower($1) == "etag" { print $2 }')
        status=$(curl -s -o /dev/null -w '%{http_code}' -H "$accept" -H "If-None-Match: $etag" "http://127.0.0.1:$port$path")
        [ "$status" = 304 ] || echo "warning: $path with If-None-Match $etag answered $status, not 304" >&2
        compare "$path 304" "$path" -H "If-None-Match: $etag"
      done
      ;;
    sales)
      sale='{"cmd":"process_checkout","args":{"request":{"payment_method_code":"cash","amount_paid":1000,"lines":[{"item_id":1,"quantity":1}]}}}'
      ( while :; do echo "$sale"; sleep 0.1; done ) >&3 &
      seller=$!
      compare "/api/kiosk/availability +sales" /api/kiosk/availability
      kill "$seller"
      wait "$seller" 2>/dev/null || true
      seller=
      sold=$(sqlite3 "$db" 'SELECT COUNT(*) FROM sales_transactions')
      echo "  sales made during the case: $sold"
      ;;
    *) echo "unknown case $c" >&2; exit 1 ;;
  esac
done

if [ "$slow" = "--slow-clients" ]; then
  echo
  python3 "$here/lan_slow_clients.py" "$port" --seconds 30 || true
fi
