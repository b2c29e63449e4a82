# Sourced by the server benches: a loopback port nothing listens on (a race with another process
# taking it meanwhile is caught where the server says it cannot listen).
free_port() {
  while true; do
    local port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}
