#!/usr/bin/env bash
# Saves through 1, then PROCESSES, mergeroad-server processes on one PostgreSQL
# database, each process loaded by its own wrk (one account per connection):
# how close to linear the saves add up, and a check in the database after each
# run that every account's saves are there in the order they were sent.
#   bench/run_wrk_processes.sh [BUILD_DIR] [SECONDS] [PROCESSES] [ACCOUNTS]
# The database is a throw-away server (scripts/test-postgres.sh) with fsync on.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
seconds="${2:-10}"
processes="${3:-4}"
accounts="${4:-8}"
base_port="${PORT:-18571}"
on_exit() { [ -z "${MERGEROAD_TEST_POSTGRES_DIR:-}" ] || "$here/../scripts/test-postgres.sh" stop "$MERGEROAD_TEST_POSTGRES_DIR"; }
source "$here/server_bench.sh"
eval "$(MERGEROAD_PG_DURABLE=1 "$here/../scripts/test-postgres.sh" start)"
sql() { psql -X -q -At "$MERGEROAD_TEST_POSTGRES/$1" -c "$2"; }
echo '{"registrationsPerAddress": 100000, "guestRegistrationsPerAddress": 100000}' >"$work/settings.json"

# round N -> "saves_per_second requests errors"; checks the database after the run.
round() {
  local n=$1 db="bench_$1" urls=() tokens=()
  sql postgres "CREATE DATABASE $db"
  for i in $(seq "$n"); do
    local port=$((base_port + i)) url="http://127.0.0.1:$((base_port + i))"
    "$server_bin" --listen "127.0.0.1:$port" --db "$MERGEROAD_TEST_POSTGRES/$db" --settings "$work/settings.json" \
      >"$work/server-$n-$i.log" 2>&1 &
    pids+=("$!")
    wait_up "$url/UnixTime/tounix?date=now"
    urls+=("$url")
    local list=""
    for a in $(seq "$accounts"); do
      local email="p$i-$a@example.com"
      curl -sf -X POST "$url/api/register" -H 'Content-Type: application/json' \
        -d "{\"name\":\"b\",\"email\":\"$email\",\"password\":\"bench-password\",\"c_password\":\"bench-password\",\"invite_code\":\"\"}" >/dev/null
      local token
      token="$(curl -sf -X POST "$url/api/login" -H 'Content-Type: application/json' \
        -d "{\"email\":\"$email\",\"password\":\"bench-password\"}" | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')"
      [ -n "$token" ] || { echo "login failed on $url" >&2; exit 1; }
      list="$list${list:+,}$token"
    done
    tokens+=("$list")
  done
  local loads=()
  for i in $(seq 0 $((n - 1))); do
    WRK_TOKENS="${tokens[$i]}" wrk -t"$accounts" -c"$accounts" -d"${seconds}s" --latency \
      -s "$here/wrk_save_load.lua" "${urls[$i]}" -- save >"$work/wrk-$n-$i.txt" &
    loads+=("$!")
  done
  wait "${loads[@]}"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
  local rps requests errors
  read -r rps requests errors <<<"$(cat "$work"/wrk-"$n"-*.txt | sed -n 's/^WRKRESULT rps=\([0-9.]*\) p50_ms=[0-9.]* p99_ms=[0-9.]* errors=\([0-9]*\) requests=\([0-9]*\)/\1 \3 \2/p' |
    awk '{r += $1; q += $2; e += $3} END {printf "%.1f %d %d", r, q, e}')"
  # Each account's saves in id order must count 1, 2, 3… without a gap, and the
  # newest must be the last one sent: none lost, none stored out of order.
  local gold="substring(data from '\"totalGold\":([0-9]+)')::bigint"
  local broken stored
  broken=$(sql "$db" "SELECT count(*) FROM (SELECT $gold AS g, lag($gold) OVER (PARTITION BY account_id ORDER BY id) AS p FROM saves) x WHERE p IS NOT NULL AND g <> p + 1")
  stored=$(sql "$db" "SELECT sum(m) FROM (SELECT max($gold) AS m FROM saves GROUP BY account_id) x")
  echo "$rps $requests $errors $broken $stored"
}

echo "# $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); wrk -t$accounts -c$accounts -d${seconds}s per process"
printf '%-10s %12s %10s %7s %12s %12s\n' processes "saves/s" answered errors "out of order" "newest sum"
read -r one_rps one_req one_err one_broken one_stored <<<"$(round 1)"
printf '%-10s %12s %10s %7s %12s %12s\n' 1 "$one_rps" "$one_req" "$one_err" "$one_broken" "$one_stored"
read -r n_rps n_req n_err n_broken n_stored <<<"$(round "$processes")"
printf '%-10s %12s %10s %7s %12s %12s\n' "$processes" "$n_rps" "$n_req" "$n_err" "$n_broken" "$n_stored"
awk -v a="$one_rps" -v b="$n_rps" -v n="$processes" 'BEGIN{printf "%d processes: %.2fx one process, %.0f%% of linear\n", n, b/a, 100*b/(a*n)}'
# Every answered save is stored (a save still in flight when wrk stopped may be stored unanswered).
for pair in "$one_req $one_stored $one_broken" "$n_req $n_stored $n_broken"; do
  read -r req stored broken <<<"$pair"
  if [ "$broken" -ne 0 ] || [ "$stored" -lt "$req" ]; then echo "LOST OR OUT OF ORDER: answered $req, newest sum $stored, gaps $broken" >&2; exit 1; fi
done
echo "check: no save lost or out of order"
