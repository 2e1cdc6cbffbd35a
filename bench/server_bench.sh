# Sourced by the server benchmarks once `build` is set: checks for the server
# and wrk, makes the work folder, stops every process in `pids` at exit (then
# runs `on_exit` when the script defines one) and offers wait_up URL and
# start_ours (our server on a fresh database with one account logged in).
server_bin="$build/backend/mergeroad-server"
[ -x "$server_bin" ] || { echo "no $server_bin; build it first (cmake --preset release && cmake --build build/release --target mergeroad-server)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/deps.sh --test)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  if declare -F on_exit >/dev/null; then on_exit; fi
  rm -rf "$work"
}
trap cleanup EXIT

wait_up() { for _ in $(seq 100); do curl -s -o /dev/null "$1" && return 0; sleep 0.1; done; echo "no answer from $1" >&2; exit 1; }

# start_ours BINARY PORT NAME [SERVER OPTIONS...] -> sets started_pid, started_url, started_token
start_ours() {
  "$1" --listen "127.0.0.1:$2" --db "$work/$3.db" "${@:4}" >"$work/$3.log" 2>&1 &
  started_pid=$!
  pids+=("$started_pid")
  started_url="http://127.0.0.1:$2"
  wait_up "$started_url/UnixTime/tounix?date=now"
  curl -sf -X POST "$started_url/api/register" -H 'Content-Type: application/json' \
    -d '{"name":"bench","email":"bench@example.com","password":"bench-password","c_password":"bench-password","invite_code":""}' >/dev/null
  started_token="$(curl -sf -X POST "$started_url/api/login" -H 'Content-Type: application/json' \
    -d '{"email":"bench@example.com","password":"bench-password"}' | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')"
  [ -n "$started_token" ] || { echo "login failed on $1" >&2; exit 1; }
}
