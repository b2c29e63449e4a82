#!/usr/bin/env bash
# Load bench of jamgrid-server with wrk on loopback: one board of 100,000 players, 80 % rank
# queries and 20 % score posts, against each store. Bounded in time; every process it starts
# listens on 127.0.0.1 in a scratch folder and is stopped at the end.
#   bench/server_load.sh [sqlite|redis|both] [seconds per run, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
STORES=${1:-both}
SECONDS_PER_RUN=${2:-10}
BUILD=${JAMGRID_BUILD_DIR:-build}
USERS=${JAMGRID_USERS:-100000}
for tool in wrk redis-server; do
  command -v "$tool" >/dev/null || { echo "server_load: $tool is missing (bash scripts/deps installs it)" >&2; exit 1; }
done
cmake --build "$BUILD" --target jamgrid-server bench_server_seed >/dev/null

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/jamgrid-load-XXXXXX")
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

free_port() {
  while true; do
    local port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}

# Starts the server on the given store; sets PORT.
start_server() {
  local store=$1 dir=$2
  "$BUILD/bin/jamgrid-server" --listen 127.0.0.1:0 --data "$dir" --store "$store" --rate-limit 0 \
    --time-zone UTC --access-log "$dir/access.log" >/dev/null 2>"$dir/server.err" &
  PIDS+=($!)
  for _ in $(seq 200); do
    if grep -q "listening on" "$dir/server.err" 2>/dev/null; then
      PORT=$(grep -o '127.0.0.1:[0-9]*' "$dir/server.err" | head -1 | cut -d: -f2)
      return
    fi
    sleep 0.05
  done
  echo "server_load: jamgrid-server did not start: $(cat "$dir/server.err")" >&2
  exit 1
}

run() {
  local name=$1 store=$2 dir="$SCRATCH/$1"
  mkdir -p "$dir"
  echo "== $name: seeding $USERS players"
  "$BUILD/bin/bench_server_seed" --store "$store" --data "$dir" --users "$USERS" --factor 4 --time-zone UTC
  if [ -n "${SEEDED_HOOK:-}" ]; then $SEEDED_HOOK >/dev/null; fi
  start_server "$store" "$dir"
  echo "== $name: wrk 4 threads, 32 connections, ${SECONDS_PER_RUN} s"
  JAMGRID_USERS=$USERS wrk -t4 -c32 -d"${SECONDS_PER_RUN}s" --latency -s bench/server/leaderboard.lua \
    "http://127.0.0.1:$PORT" | grep -E "RESULT|requests in"
}

if [ "$STORES" = sqlite ] || [ "$STORES" = both ]; then
  run sqlite sqlite
fi
if [ "$STORES" = redis ] || [ "$STORES" = both ]; then
  RPORT=$(free_port)
  mkdir -p "$SCRATCH/redis-data"
  # Seeded with a sync a second (quick); measured with the persistence a studio runs for the
  # no-loss promise, every write synced (appendfsync always), switched on before the load starts.
  redis-server --bind 127.0.0.1 --port "$RPORT" --dir "$SCRATCH/redis-data" --save "" --appendonly yes \
    --appendfsync everysec --daemonize no >"$SCRATCH/redis.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 100); do redis-cli -p "$RPORT" ping >/dev/null 2>&1 && break; sleep 0.05; done
  SEEDED_HOOK="redis-cli -p $RPORT config set appendfsync always"
  run redis "redis://127.0.0.1:$RPORT/0"
fi
