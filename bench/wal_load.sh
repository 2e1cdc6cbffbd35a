#!/usr/bin/env bash
# A sustained save load at full speed, cut into slices, with the WAL's length
# sampled beside it: shows that the WAL stays within its limit and what the
# checkpoints that start it over cost the saves' p99.
#   bench/wal_load.sh [BUILD_DIR] [TOTAL_SECONDS] [SLICE_SECONDS] [CONNECTIONS]
# WAL_LIMIT: the server's walLimitBytes (default 64 MiB).
# Prints one line per slice: saves/s, p99 and the WAL file's longest sample;
# last, the server's count of WAL restarts and the time writes waited for them.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
total="${2:-600}"
slice="${3:-10}"
connections="${4:-16}"
limit="${WAL_LIMIT:-67108864}"
port="${PORT:-18473}"
source "$here/server_bench.sh"

printf '{"walLimitBytes": %s}\n' "$limit" >"$work/settings.json"
start_ours "$server_bin" "$port" wal --settings "$work/settings.json"
url=$started_url token=$started_token

# "SECONDS.NANOS BYTES" five times a second.
(while :; do echo "$(date +%s.%N) $(stat -c %s "$work/wal.db-wal" 2>/dev/null || echo 0)"; sleep 0.2; done) >"$work/wal.samples" &
pids+=("$!")

echo "# $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), wrk -t2 -c$connections, ${total}s in ${slice}s slices, WAL limit $((limit / 1048576)) MiB"
printf '%-6s %10s %9s %12s\n' slice "saves/s" "p99 ms" "WAL peak MB"
peak_all=0
for i in $(seq $((total / slice))); do
  from=$(date +%s.%N)
  read -r rps p99 <<<"$(wrk -t2 -c"$connections" -d"${slice}s" --latency -s "$here/wrk_save_load.lua" "$url" -- save "$token" |
    sed -n 's/^WRKRESULT rps=\([0-9.]*\) p50_ms=[0-9.]* p99_ms=\([0-9.]*\).*/\1 \2/p')"
  to=$(date +%s.%N)
  peak="$(awk -v a="$from" -v b="$to" '$1>=a && $1<=b && $2>m { m=$2 } END { printf "%.1f\n", m/1048576 }' "$work/wal.samples")"
  printf '%-6s %10s %9s %12s\n' "$i" "$rps" "$p99" "$peak"
  peak_all=$(awk -v a="$peak_all" -v b="$peak" 'BEGIN{print (b>a)?b:a}')
done
echo "WAL peak over the run: $peak_all MB; database $(($(stat -c %s "$work/wal.db") / 1048576)) MB"
# The server's own count of the restarts and how long the writes waited for them.
curl -s "$url/metrics" | grep -E '^mergeroad_(wal_restart|write_batch_size_(sum|count))'
