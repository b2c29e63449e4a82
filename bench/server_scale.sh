#!/usr/bin/env bash
# How jamgrid-server scales on one Redis, and what the no-loss settings cost. On loopback, bounded
# in time; every process it starts listens on 127.0.0.1 in a scratch folder and is stopped at the end.
#   1. redis-benchmark's figures for the commands behind the calls (ZRANK, ZADD), same machine;
#   2. requests/s through 1, 2 and 4 servers on one Redis (wrk spread over them), 80 % rank
#      queries and 20 % posts on a board of 100,000 players;
#   3. two servers with Redis at appendfsync everysec, at appendfsync always, and at always with a
#      replica that every write waits for (--redis-wait-replicas 1): the mix, then posts of new
#      players (every one a write).
# Beside each run: how busy Redis's one command thread was, the sign of Redis becoming the limit.
#   bench/server_scale.sh [seconds per run, default 5]
# Environment: JAMGRID_BUILD_DIR (default build), JAMGRID_USERS (default 100000),
# JAMGRID_CONNECTIONS (wrk connections in all, default 32).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_RUN=${1:-5}
BUILD=${JAMGRID_BUILD_DIR:-build}
USERS=${JAMGRID_USERS:-100000}
CONNECTIONS=${JAMGRID_CONNECTIONS:-32}
for tool in wrk redis-server redis-benchmark redis-cli; do
  command -v "$tool" >/dev/null || { echo "server_scale: $tool is missing (bash scripts/deps installs it)" >&2; exit 1; }
done
case "$SECONDS_PER_RUN" in ''|*[!0-9]*) echo "server_scale: seconds must be a whole number" >&2; exit 2 ;; esac
if [ "$SECONDS_PER_RUN" -lt 1 ] || [ "$SECONDS_PER_RUN" -gt 60 ]; then
  echo "server_scale: give 1 to 60 seconds per run" >&2
  exit 2
fi
cmake --build "$BUILD" --target jamgrid-server bench_server_seed >/dev/null

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/jamgrid-scale-XXXXXX")
REDIS_PIDS=()
SERVER_PIDS=()
stop_servers() {
  for pid in "${SERVER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  SERVER_PIDS=()
}
cleanup() {
  stop_servers
  for pid in "${REDIS_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

. bench/loopback.sh

# start_redis NAME [redis-server flags...]: sets RPORT.
start_redis() {
  local name=$1
  shift
  RPORT=$(free_port)
  mkdir -p "$SCRATCH/$name"
  redis-server --bind 127.0.0.1 --port "$RPORT" --dir "$SCRATCH/$name" --save "" --daemonize no "$@" \
    >"$SCRATCH/$name/redis.log" 2>&1 &
  REDIS_PIDS+=($!)
  for _ in $(seq 200); do redis-cli -p "$RPORT" ping >/dev/null 2>&1 && return; sleep 0.05; done
  echo "server_scale: redis-server did not start: $(cat "$SCRATCH/$name/redis.log")" >&2
  exit 1
}

# start_servers COUNT [jamgrid-server flags...]: sets PORTS.
start_servers() {
  local count=$1
  shift
  PORTS=()
  for i in $(seq "$count"); do
    local dir="$SCRATCH/server-$i-$RANDOM"
    mkdir -p "$dir"
    "$BUILD/bin/jamgrid-server" --listen 127.0.0.1:0 --data "$dir" --store "redis://127.0.0.1:$PRIMARY/0" \
      --rate-limit 0 --time-zone UTC --access-log "$dir/access.log" "$@" >/dev/null 2>"$dir/server.err" &
    SERVER_PIDS+=($!)
    local started=""
    for _ in $(seq 200); do
      if grep -q "listening on" "$dir/server.err" 2>/dev/null; then started=1; break; fi
      sleep 0.05
    done
    if [ -z "$started" ]; then
      echo "server_scale: jamgrid-server did not start: $(cat "$dir/server.err")" >&2
      exit 1
    fi
    PORTS+=("$(grep -o '127.0.0.1:[0-9]*' "$dir/server.err" | head -1 | cut -d: -f2)")
  done
}

# Seconds of CPU the Redis primary's main thread has used: Redis runs commands on that one thread,
# so its share of the wall time says how close Redis is to being the limit.
redis_cpu() {
  redis-cli -p "$PRIMARY" info cpu | tr -d '\r' |
    awk -F: '/used_cpu_(sys|user)_main_thread/ {s += $2} END {printf "%.3f", s}'
}

# load LABEL POST_SHARE|first: one wrk per server at once, the connections shared out; prints the
# sum, and how busy Redis's main thread was meanwhile. "first": every request a new player's post.
load() {
  local label=$1 share=$2 n=${#PORTS[@]}
  local script=bench/server/leaderboard.lua
  if [ "$share" = first ]; then script=bench/server/first_posts.lua; share=1; fi
  local per=$((CONNECTIONS / n)) threads=$((4 / n))
  [ "$threads" -ge 1 ] || threads=1
  [ "$per" -ge "$threads" ] || per=$threads
  local outs=() wrks=() cpuBefore cpuAfter started ended
  cpuBefore=$(redis_cpu)
  started=$(date +%s.%N)
  for i in "${!PORTS[@]}"; do
    local out="$SCRATCH/wrk-$RANDOM-$i.txt"
    outs+=("$out")
    RUN_ID=$((RUN_ID + 1))
    JAMGRID_USERS=$USERS JAMGRID_POST_SHARE=$share JAMGRID_RUN=$RUN_ID wrk -t"$threads" -c"$per" \
      -d"${SECONDS_PER_RUN}s" --latency -s "$script" "http://127.0.0.1:${PORTS[$i]}" >"$out" 2>&1 &
    wrks+=($!)
  done
  for pid in "${wrks[@]}"; do wait "$pid" || true; done
  ended=$(date +%s.%N)
  cpuAfter=$(redis_cpu)
  local total=0 errors=0 worstP99=0
  for out in "${outs[@]}"; do
    local line
    line=$(grep RESULT "$out" || true)
    if [ -z "$line" ]; then echo "server_scale: wrk gave no result: $(cat "$out")" >&2; exit 1; fi
    total=$((total + $(echo "$line" | awk '{print $3}')))
    errors=$((errors + $(echo "$line" | awk '{print $13}')))
    worstP99=$(echo "$line $worstP99" | awk '{p=$8; w=$NF; print (p > w ? p : w)}')
  done
  local busy
  busy=$(awk -v a="$cpuBefore" -v b="$cpuAfter" -v s="$started" -v e="$ended" 'BEGIN {printf "%.0f", 100 * (b - a) / (e - s)}')
  printf "%-40s %8d requests/s  worst p99 %7.2f ms  errors %d  redis busy %3d %%\n" "$label" "$total" "$worstP99" \
    "$errors" "$busy"
  LAST_TOTAL=$total
}

RUN_ID=0
echo "== machine: $(nproc) cores; ${SECONDS_PER_RUN} s a run, $CONNECTIONS connections in all"
# A replica that joins is sent its copy at once, not after the usual wait for others.
start_redis primary --appendonly yes --appendfsync everysec --repl-diskless-sync-delay 0
PRIMARY=$RPORT
"$BUILD/bin/bench_server_seed" --store "redis://127.0.0.1:$PRIMARY/0" --data "$SCRATCH/seed" --users "$USERS" \
  --factor 4 --time-zone UTC >/dev/null

bench_redis() {
  local label=$1
  shift
  local rps
  rps=$(redis-benchmark -p "$PRIMARY" -c "$CONNECTIONS" -n "$REDIS_BENCH_REQUESTS" -r 100000 -q "$@" 2>/dev/null |
        tr '\r' '\n' | grep -o '[0-9.]* requests per second' | tail -1 | cut -d' ' -f1)
  printf "%-40s %8.0f requests/s\n" "$label" "${rps:-0}"
}
REDIS_BENCH_REQUESTS=$((SECONDS_PER_RUN * 40000))
echo "== redis-benchmark, $CONNECTIONS clients"
bench_redis "redis ZRANK (appendfsync everysec)" zrank jamgrid:bench:ranks member:__rand_int__
bench_redis "redis ZADD (appendfsync everysec)" zadd jamgrid:bench:ranks __rand_int__ member:__rand_int__
redis-cli -p "$PRIMARY" config set appendfsync always >/dev/null
REDIS_BENCH_REQUESTS=$((SECONDS_PER_RUN * 4000))
bench_redis "redis ZADD (appendfsync always)" zadd jamgrid:bench:ranks __rand_int__ member:__rand_int__
redis-cli -p "$PRIMARY" config set appendfsync everysec >/dev/null
redis-cli -p "$PRIMARY" del jamgrid:bench:ranks >/dev/null

echo "== servers on one Redis (appendfsync everysec): the 80/20 mix, then new players' posts"
for n in 1 2 4; do
  start_servers "$n"
  load "$n server(s), mix" 0.2
  load "$n server(s), new players' posts" first
  stop_servers
done

echo "== what the no-loss settings cost, 2 servers"
start_servers 2
load "appendfsync everysec, mix" 0.2
load "appendfsync everysec, new players' posts" first
redis-cli -p "$PRIMARY" config set appendfsync always >/dev/null
load "appendfsync always, mix" 0.2
load "appendfsync always, new players' posts" first
stop_servers
start_redis replica --replicaof 127.0.0.1 "$PRIMARY"
for _ in $(seq 200); do
  redis-cli -p "$PRIMARY" info replication | grep -q "state=online" && break
  sleep 0.05
done
start_servers 2 --redis-wait-replicas 1 --redis-wait-timeout 1000
load "always + wait for 1 replica, mix" 0.2
load "always + wait for 1 replica, new posts" first
stop_servers
