#!/usr/bin/env bash
# Load bench of jamgrid-server on loopback, with its anchors measured in the same run so that every
# figure is read as a ratio:
#   - a bare Boost.Beast server answering a fixed 200 (bench_server_bare): the HTTP ceiling;
#   - redis-benchmark ZRANK (rank queries) and ZADD with appendfsync always (durable writes);
#   - per store: rank queries on a 1,000-entry and on a 1,000,000-entry board at 16 connections,
#     posts only at 16 connections, the 80/20 mix at 256 connections, and a normal client (8
#     connections, rank queries) timed alone and then while 2,000 trickling and 1,000 idle
#     connections are held (bench_server_slow).
# Bounded in time (SECONDS per wrk run) and count; every process listens on 127.0.0.1 in a scratch
# folder and is stopped at the end.
#   bench/server_load.sh [sqlite|redis|both] [seconds per run, default 10]
#   JAMGRID_BIG_USERS (1000000), JAMGRID_SMALL_USERS (1000), JAMGRID_SLOW_TRICKLING (2000),
#   JAMGRID_SLOW_IDLE (1000)
set -euo pipefail
cd "$(dirname "$0")/.."
STORES=${1:-both}
SECONDS_PER_RUN=${2:-10}
BUILD=${JAMGRID_BUILD_DIR:-build}
BIG=${JAMGRID_BIG_USERS:-1000000}
SMALL=${JAMGRID_SMALL_USERS:-1000}
TRICKLING=${JAMGRID_SLOW_TRICKLING:-2000}
IDLE=${JAMGRID_SLOW_IDLE:-1000}
for tool in wrk redis-server redis-cli redis-benchmark; do
  command -v "$tool" >/dev/null || { echo "server_load: $tool is missing (bash scripts/deps installs it)" >&2; exit 1; }
done
cmake --build "$BUILD" --target jamgrid-server bench_server_seed bench_server_bare bench_server_slow >/dev/null
# The slow clients and the server each hold thousands of sockets.
ulimit -n "$(ulimit -Hn)"

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/jamgrid-load-XXXXXX")
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

. bench/loopback.sh

# Waits for "listening on ...:PORT" in a file; sets PORT.
wait_listening() {
  local file=$1 what=$2
  for _ in $(seq 400); do
    if grep -q "listening on" "$file" 2>/dev/null; then
      PORT=$(grep -o '127.0.0.1:[0-9]*' "$file" | head -1 | cut -d: -f2)
      return
    fi
    sleep 0.05
  done
  echo "server_load: $what did not start: $(cat "$file")" >&2
  exit 1
}

# wrk with the leaderboard script; sets RPS, P99 (ms) and ERRORS, and prints the result line.
#   measure NAME CONNECTIONS PORT FACTOR USERS POST_SHARE
measure() {
  local name=$1 connections=$2 port=$3 factor=$4 users=$5 share=$6 threads=4
  [ "$connections" -lt 4 ] && threads=$connections
  local out
  out=$(JAMGRID_FACTOR=$factor JAMGRID_USERS=$users JAMGRID_POST_SHARE=$share \
    wrk -t"$threads" -c"$connections" -d"${SECONDS_PER_RUN}s" --timeout 5s --latency -s bench/server/leaderboard.lua \
    "http://127.0.0.1:$port" | grep RESULT)
  RPS=$(echo "$out" | awk '{print $3}')
  P99=$(echo "$out" | awk '{for (i = 1; i <= NF; i++) if ($i == "p99") print $(i + 1)}')
  ERRORS=$(echo "$out" | awk '{for (i = 1; i <= NF; i++) if ($i == "errors") print $(i + 1)}')
  printf '  %-44s %9.0f req/s  p99 %7.2f ms  errors %s\n' "$name" "$RPS" "$P99" "$ERRORS"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# --- Redis: the anchors' server, and the Redis store's.
RPORT=$(free_port)
mkdir -p "$SCRATCH/redis-data"
redis-server --bind 127.0.0.1 --port "$RPORT" --dir "$SCRATCH/redis-data" --save "" --appendonly yes \
  --appendfsync everysec --daemonize no >"$SCRATCH/redis.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do redis-cli -p "$RPORT" ping >/dev/null 2>&1 && break; sleep 0.05; done

# --- Anchors.
echo "== anchors"
"$BUILD/bin/bench_server_bare" "$(nproc)" >"$SCRATCH/bare.out" 2>&1 &
PIDS+=($!)
wait_listening "$SCRATCH/bare.out" bench_server_bare
measure "bare Beast, fixed 200, 16 connections" 16 "$PORT" 4 1000 0
BARE_RPS=$RPS
measure "bare Beast, fixed 200, 256 connections" 256 "$PORT" 4 1000 0
BARE256_RPS=$RPS
# A sorted set of a million members for ZRANK, as the big board is.
redis-benchmark -h 127.0.0.1 -p "$RPORT" -c 16 -n "$BIG" -r "$BIG" -P 64 -q zadd anchor:board __rand_int__ m:__rand_int__ \
  >/dev/null
ZRANK_RPS=$(redis-benchmark -h 127.0.0.1 -p "$RPORT" -c 16 -n 300000 -r "$BIG" -q zrank anchor:board m:__rand_int__ |
  grep -o '[0-9.]* requests per second' | awk '{print $1}')
redis-cli -p "$RPORT" config set appendfsync always >/dev/null
ZADD_RPS=$(redis-benchmark -h 127.0.0.1 -p "$RPORT" -c 16 -n 30000 -r "$BIG" -q zadd anchor:writes __rand_int__ m:__rand_int__ |
  grep -o '[0-9.]* requests per second' | awk '{print $1}')
redis-cli -p "$RPORT" config set appendfsync everysec >/dev/null
redis-cli -p "$RPORT" del anchor:board anchor:writes >/dev/null
printf '  %-44s %9.0f req/s\n' "redis-benchmark ZRANK, 16 clients" "$ZRANK_RPS" "redis-benchmark ZADD (appendfsync always), 16 clients" "$ZADD_RPS"

run() {
  local name=$1 store=$2 dir="$SCRATCH/$1"
  mkdir -p "$dir"
  echo "== $name: seeding $SMALL players on board 5 and $BIG on board 4"
  "$BUILD/bin/bench_server_seed" --store "$store" --data "$dir" --users "$SMALL" --factor 5 --time-zone UTC 2>&1 | tail -1
  "$BUILD/bin/bench_server_seed" --store "$store" --data "$dir" --users "$BIG" --factor 4 --time-zone UTC 2>&1 | tail -1
  # Measured with the persistence a studio runs for the no-loss promise.
  if [ "$name" = redis ]; then redis-cli -p "$RPORT" config set appendfsync always >/dev/null; fi
  "$BUILD/bin/jamgrid-server" --listen 127.0.0.1:0 --data "$dir" --store "$store" --rate-limit 0 --link-rate-limit 0 \
    --max-client-connections 0 --time-zone UTC --access-log "$dir/access.log" >/dev/null 2>"$dir/server.err" &
  PIDS+=($!)
  wait_listening "$dir/server.err" jamgrid-server
  local port=$PORT
  measure "rank, $SMALL-entry board, 16 connections" 16 "$port" 5 "$SMALL" 0
  local small=$RPS
  measure "rank, $BIG-entry board, 16 connections" 16 "$port" 4 "$BIG" 0
  local big=$RPS
  measure "posts only, $BIG-entry board, 16 connections" 16 "$port" 4 "$BIG" 1
  local posts=$RPS
  measure "80/20 mix, $BIG-entry board, 256 connections" 256 "$port" 4 "$BIG" 0.2
  local many=$RPS manyP99=$P99 manyErrors=$ERRORS
  # What the 256 connections left queued on the store workers is answered first.
  sleep 3
  # The normal client asks for ranks on the small board, so what it shows is the connection core,
  # not the cost of a rank on a big board.
  measure "normal client alone (rank, 8 connections)" 8 "$port" 5 "$SMALL" 0
  local aloneRps=$RPS aloneP99=$P99
  "$BUILD/bin/bench_server_slow" --port "$port" --trickling "$TRICKLING" --idle "$IDLE" \
    --seconds $((SECONDS_PER_RUN + 4)) >"$dir/slow.out" 2>&1 &
  local slow=$!
  PIDS+=($slow)
  sleep 2
  measure "normal client, $TRICKLING trickling + $IDLE idle held" 8 "$port" 5 "$SMALL" 0
  local slowRps=$RPS slowP99=$P99 slowErrors=$ERRORS
  wait "$slow" || true
  echo "  $(cat "$dir/slow.out")"
  if [ "$name" = redis ]; then redis-cli -p "$RPORT" config set appendfsync everysec >/dev/null; fi
  echo "  -- $name, as ratios to the anchors"
  echo "  rank $SMALL / bare Beast (16):               $(ratio "$small" "$BARE_RPS")"
  echo "  rank $BIG / bare Beast (16):            $(ratio "$big" "$BARE_RPS")   (goal on SQLite >= 0.30)"
  echo "  rank $BIG / rank $SMALL:                   $(ratio "$big" "$small")   (goal >= 0.50: within 2x)"
  echo "  rank $BIG / redis-benchmark ZRANK:      $(ratio "$big" "$ZRANK_RPS")   (goal on Redis >= 0.50)"
  echo "  posts / redis-benchmark ZADD (fsync):       $(ratio "$posts" "$ZADD_RPS")"
  echo "  256 connections / bare Beast (256):         $(ratio "$many" "$BARE256_RPS")   p99 $manyP99 ms (goal < 50), errors $manyErrors (goal 0)"
  echo "  normal client with slow ones / alone:       $(ratio "$slowRps" "$aloneRps")   p99 $slowP99 ms vs $aloneP99 ms alone (goal < 100), errors $slowErrors (goal 0)"
}

if [ "$STORES" = sqlite ] || [ "$STORES" = both ]; then
  run sqlite sqlite
fi
if [ "$STORES" = redis ] || [ "$STORES" = both ]; then
  run redis "redis://127.0.0.1:$RPORT/0"
fi
echo "== load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
