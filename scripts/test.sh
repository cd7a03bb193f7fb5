#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: on SQLite, and on PostgreSQL against
# a private server that this script starts (a cluster in a temporary folder, run by an
# unprivileged user) and stops at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
# Tests need no debug information: a Release build links faster and takes a fraction of the disk.
KELVARO_BUILD_TYPE=${KELVARO_BUILD_TYPE:-Release} "$top/scripts/build.sh"
build=${KELVARO_BUILD_DIR:-$top/build}

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
# On a shared machine KELVARO_TEST_PGPORT and TMPDIR keep the server on a port and in a folder of one's own.
pgdir=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-pg.XXXXXX")
port=${KELVARO_TEST_PGPORT:-$(( 20000 + RANDOM % 20000 ))}
runas=()
if [ "$(id -u)" -eq 0 ]; then
  # PostgreSQL refuses to run as root: the cluster belongs to the postgres account.
  chown postgres "$pgdir"
  runas=(runuser -u postgres --)
fi
stop_pg() {
  "${runas[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT
"${runas[@]}" "$pgbin/initdb" -D "$pgdir/data" -U kelvaro --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${runas[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
  -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null
export KELVARO_TEST_PGURL="postgresql://kelvaro@127.0.0.1:$port"

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
