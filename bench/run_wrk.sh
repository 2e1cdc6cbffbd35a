#!/usr/bin/env bash
# Load figures for the game server: starts mergeroad-server on loopback with a
# fresh database, registers one account and runs wrk against save and load.
#   bench/run_wrk.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
seconds="${2:-10}"
connections="${3:-16}"
port="${PORT:-18471}"
server_bin="$build/backend/mergeroad-server"
[ -x "$server_bin" ] || { echo "no $server_bin; build it first (cmake --preset release && cmake --build build/release --target mergeroad-server)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/deps.sh --test)" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$server_bin" --listen "127.0.0.1:$port" --db "$work/bench.db" >"$work/server.log" 2>&1 &
server_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 50); do
  curl -sf "$base/UnixTime/tounix?date=now" >/dev/null && break
  sleep 0.1
done

curl -sf -X POST "$base/api/register" -H 'Content-Type: application/json' \
  -d '{"name":"bench","email":"bench@example.com","password":"bench-password","c_password":"bench-password","invite_code":""}' >/dev/null
token="$(curl -sf -X POST "$base/api/login" -H 'Content-Type: application/json' \
  -d '{"email":"bench@example.com","password":"bench-password"}' | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')"
[ -n "$token" ] || { echo "login failed" >&2; exit 1; }

for mode in save load; do
  echo "== $mode: ${seconds}s, $connections connections, 4 threads"
  wrk -t4 -c"$connections" -d"${seconds}s" --latency -s "$here/wrk_save_load.lua" "$base" -- "$mode" "$token" |
    grep -E 'Requests/sec|Latency  |^ +(50|90|99)%|Non-2xx|refused|Socket errors'
done
