#!/usr/bin/env bash
# Save, load and login figures for the game server, side by side with a peer
# server written as a typical Node backend (Fastify + better-sqlite3).
#   bench/run_wrk.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
# PEER_DIR: a copy of the Node peer with its modules installed (npm install);
# or PEER_SERVER: another mergeroad-server binary (to compare two builds);
# with neither only our server runs. ROUNDS (default 2): the servers alternate
# A B A B so drift on a shared machine hits both; ratios are ours / peer.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
seconds="${2:-10}"
connections="${3:-32}"
rounds="${ROUNDS:-2}"
port="${PORT:-18471}"
peer_port="${PEER_PORT:-18081}"
source "$here/server_bench.sh"

start_ours "$server_bin" "$port" ours
ours_pid=$started_pid ours=$started_url ours_token=$started_token

peer=""
if [ -n "${PEER_SERVER:-}" ]; then
  start_ours "$PEER_SERVER" "$peer_port" peer
  peer=$started_url peer_token=$started_token
elif [ -n "${PEER_DIR:-}" ]; then
  (cd "$PEER_DIR" && PORT="$peer_port" DB="$work/peer.db" exec node server.js >"$work/peer.log" 2>&1) &
  pids+=("$!")
  peer="http://127.0.0.1:$peer_port"
  wait_up "$peer/api/guestregister"
  peer_token="$("$PEER_DIR/login.sh" "$peer")"
fi

# run URL MODE ARG -> "rps p99_ms"
run() {
  wrk -t2 -c"$connections" -d"${seconds}s" --latency -s "$here/wrk_save_load.lua" "$1" -- "$2" "$3" |
    sed -n 's/^WRKRESULT rps=\([0-9.]*\) p50_ms=[0-9.]* p99_ms=\([0-9.]*\) errors=\([0-9]*\).*/\1 \2 \3/p'
}

echo "# $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), wrk -t2 -c$connections -d${seconds}s, $rounds rounds"
printf '%-6s %-5s %12s %9s %7s\n' path round "req/s" "p99 ms" errors
declare -A sum_rps
for mode in save keyed load; do
  for round in $(seq "$rounds"); do
    for side in ours peer; do
      [ "$side" = peer ] && [ -z "$peer" ] && continue
      if [ "$side" = ours ]; then url=$ours; tok=$ours_token; else url=$peer; tok=$peer_token; fi
      read -r rps p99 errors <<<"$(run "$url" "$mode" "$tok")"
      printf '%-6s %-5s %12s %9s %7s  %s\n' "$mode" "$round" "$rps" "$p99" "$errors" "$side"
      sum_rps[$mode-$side]=$(awk -v a="${sum_rps[$mode-$side]:-0}" -v b="$rps" 'BEGIN{print a+b}')
    done
  done
  if [ -n "$peer" ]; then
    awk -v o="${sum_rps[$mode-ours]}" -v p="${sum_rps[$mode-peer]}" -v m="$mode" \
      'BEGIN{printf "%s ratio ours/peer: %.2f\n", m, o/p}'
  fi
done

# Logins: argon2id bound by the hashing gate; the peak resident memory is the server's high-water mark.
read -r rps p99 errors <<<"$(run "$ours" login "bench@example.com:bench-password")"
hwm=$(awk '/VmHWM/{print $2}' "/proc/$ours_pid/status")
printf '%-6s %-5s %12s %9s %7s  ours, peak resident %d MB\n' login 1 "$rps" "$p99" "$errors" $((hwm / 1024))
