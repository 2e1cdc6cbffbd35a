#!/usr/bin/env bash
# A throw-away PostgreSQL server for the test suite, in a temporary folder.
#   eval "$(scripts/test-postgres.sh start)"   # exports MERGEROAD_TEST_POSTGRES and MERGEROAD_TEST_POSTGRES_DIR
#   scripts/test-postgres.sh stop "$MERGEROAD_TEST_POSTGRES_DIR"
# PostgreSQL refuses to run as root: as root it runs as the system user
# mergeroad-pg (made when missing); otherwise as the calling user.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "test-postgres: Debian's postgresql package is not installed" >&2; exit 1; }
user=$(id -un)
as_owner() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  user=mergeroad-pg
  id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  as_owner() { runuser -u "$user" -- "$@"; }
fi

case "${1:-}" in
  start)
    dir=$(mktemp -d /tmp/mergeroad-pg.XXXXXX)
    chmod 755 "$dir"
    chown "$user" "$dir"
    password=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
    as_owner sh -c "umask 077; printf '%s\n' '$password' > '$dir/pwfile'"
    as_owner "$bin/initdb" -D "$dir/data" -U mergeroad --pwfile="$dir/pwfile" --auth-host=scram-sha-256 \
      --auth-local=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/pwfile"
    # Tests need no durability; MERGEROAD_PG_DURABLE=1 (benchmarks) keeps it.
    fast="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${MERGEROAD_PG_DURABLE:-}" = 1 ] && fast=""
    # A free port: other test runs on this machine may have a server of their own.
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
      port=$((20000 + RANDOM % 40000))
      if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=300 $fast" >/dev/null 2>&1; then
        echo "export MERGEROAD_TEST_POSTGRES=postgresql://mergeroad:$password@127.0.0.1:$port"
        echo "export MERGEROAD_TEST_POSTGRES_DIR=$dir"
        exit 0
      fi
    done
    echo "test-postgres: the server did not start:" >&2
    cat "$dir/server.log" >&2 || true
    rm -rf "$dir"
    exit 1
    ;;
  stop)
    dir=${2:?the folder that start printed}
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start | stop DIR" >&2
    exit 2
    ;;
esac
