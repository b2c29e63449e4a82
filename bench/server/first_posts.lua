-- wrk script for jamgrid-server: every request is the first post of a player not yet on the board
-- ("w<thread>x<n>"), so every one is a write to the store, the case the durability settings cost.
-- JAMGRID_KEY (app key) and JAMGRID_FACTOR (board) come from the environment.
local key = os.getenv("JAMGRID_KEY") or "JAMGRIDLOCAL0001"
local factor = os.getenv("JAMGRID_FACTOR") or "4"
local base = "/leaderboard/v2.0/appkeys/" .. key .. "/factors/" .. factor
local headers = { ["Content-Type"] = "application/json" }
local counter = 0

setup = function(thread)
  counter = counter + 1
  thread:set("id", counter)
  -- Several wrk processes run at once, one per server: the process id keeps their players apart.
  thread:set("run", os.getenv("JAMGRID_RUN") or "0")
end

local n = 0
request = function()
  n = n + 1
  local body = '{"score":' .. (1000 + n % 80000) .. ',"transactionId": 0}'
  return wrk.format("POST", base .. "/users/w" .. run .. "-" .. id .. "x" .. n .. "/score", headers, body)
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    "RESULT requests/s %.0f  p50 %.2f ms  p99 %.2f ms  requests %d  errors %d (connect %d, read %d, write %d, status %d, timeout %d)\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.requests, e.connect + e.read + e.write + e.status + e.timeout, e.connect, e.read, e.write, e.status,
    e.timeout))
end
