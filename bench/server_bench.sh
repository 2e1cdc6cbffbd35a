# Sourced by the server benchmarks once `build` is set: checks for the server
# and wrk, makes the work folder, stops every process in `pids` at exit (then
# runs `on_exit` when the script defines one) and offers wait_up URL.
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
