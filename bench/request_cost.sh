#!/usr/bin/env bash
# CPU time per request of the game server's save and load paths, read from /proc
# (user + system time of the server's process and its children) around each wrk
# run, side by side with peers:
#   bench/request_cost.sh [BUILD_DIR] [SECONDS]
# PEER_DIR: a copy of the Node peer with its modules installed: it runs as one
#   process (beside ours at wrk -t2 -c32) and on every core with cluster.js
#   (beside ours at wrk -t4 -c64).
# PEER_SERVER: another mergeroad-server binary (the build before a change),
#   measured as ours is.
# ROUNDS (default 1): every server once per round, in turn, so drift hits all.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
seconds="${2:-10}"
rounds="${ROUNDS:-1}"
source "$here/server_bench.sh"

# 64 connections from one address need more than the default bound (which also counts
# a connection wrk just closed until the server sees it go).
echo '{"connectionsPerAddress": 1000}' >"$work/settings.json"
ticks_per_second=$(getconf CLK_TCK)

declare -A url token pid
sides=()
add_side() { sides+=("$1"); url[$1]=$2; token[$1]=$3; pid[$1]=$4; }

start_ours "$server_bin" 18471 ours --settings "$work/settings.json"
add_side ours "$started_url" "$started_token" "$started_pid"
if [ -n "${PEER_SERVER:-}" ]; then
  start_ours "$PEER_SERVER" 18472 before --settings "$work/settings.json"
  add_side before "$started_url" "$started_token" "$started_pid"
fi
if [ -n "${PEER_DIR:-}" ]; then
  for script in server cluster; do
    port=$([ $script = server ] && echo 18081 || echo 18082)
    (cd "$PEER_DIR" && PORT=$port DB="$work/node-$script.db" exec node $script.js >"$work/node-$script.log" 2>&1) &
    pids+=("$!")
    wait_up "http://127.0.0.1:$port/api/guestregister"
    add_side "node-$script" "http://127.0.0.1:$port" "$("$PEER_DIR/login.sh" "http://127.0.0.1:$port")" "$!"
  done
fi

# cpu_ticks PID: user + system ticks of the process and all its descendants alive now.
cpu_ticks() {
  local total=0 child
  total=$(sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}')
  for child in $(pgrep -P "$1" || true); do total=$((total + $(cpu_ticks "$child"))); done
  echo "$total"
}

# measure SIDE MODE THREADS CONNECTIONS -> one row
measure() {
  local side=$1 mode=$2 before after line rps p99 requests errors
  before=$(cpu_ticks "${pid[$side]}")
  line=$(wrk -t"$3" -c"$4" -d"${seconds}s" --latency -s "$here/wrk_save_load.lua" "${url[$side]}" -- "$mode" \
    "${token[$side]}" | grep '^WRKRESULT')
  after=$(cpu_ticks "${pid[$side]}")
  rps=$(sed 's/.*rps=\([0-9.]*\).*/\1/' <<<"$line")
  p99=$(sed 's/.*p99_ms=\([0-9.]*\).*/\1/' <<<"$line")
  errors=$(sed 's/.*errors=\([0-9]*\).*/\1/' <<<"$line")
  requests=$(sed 's/.*requests=\([0-9]*\).*/\1/' <<<"$line")
  awk -v s="$side" -v m="$mode" -v c="-t$3 -c$4" -v r="$rps" -v p="$p99" -v e="$errors" -v n="$requests" \
    -v t=$((after - before)) -v hz="$ticks_per_second" \
    'BEGIN{printf "%-6s %-13s %-9s %10.0f %8.2f %6d %10.1f\n", m, s, c, r, p, e, n ? t * 1e6 / hz / n : 0}'
}

echo "# $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), ${seconds}s per run, $rounds round(s)"
printf '%-6s %-13s %-9s %10s %8s %6s %10s\n' path server wrk "req/s" "p99 ms" errors "CPU µs/req"
for round in $(seq "$rounds"); do
  for mode in save load; do
    for side in "${sides[@]}"; do
      [ "$side" = node-cluster ] || measure "$side" "$mode" 2 32
    done
    for side in ours node-cluster; do
      [ -n "${pid[$side]:-}" ] && measure "$side" "$mode" 4 64
    done
  done
done
echo "# load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
