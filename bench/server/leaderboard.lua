-- wrk script for jamgrid-server: a mix of rank queries and score posts on one board of seeded
-- players ("seed1" … "seedN"), as the game sends them. Settings come from the environment:
--   JAMGRID_KEY (app key), JAMGRID_FACTOR (board), JAMGRID_USERS (seeded players),
--   JAMGRID_POST_SHARE (share of posts, 0 … 1).
local key = os.getenv("JAMGRID_KEY") or "JAMGRIDLOCAL0001"
local factor = os.getenv("JAMGRID_FACTOR") or "4"
local users = tonumber(os.getenv("JAMGRID_USERS") or "100000")
local postShare = tonumber(os.getenv("JAMGRID_POST_SHARE") or "0.2")
local base = "/leaderboard/v2.0/appkeys/" .. key .. "/factors/" .. factor
local headers = { ["Content-Type"] = "application/json" }
local counter = 0

setup = function(thread)
  counter = counter + 1
  thread:set("id", counter)
end

init = function(args)
  math.randomseed(id * 7919)
end

request = function()
  local user = "seed" .. math.random(1, users)
  if math.random() < postShare then
    local body = '{"score":' .. math.random(100, 8639999) .. ',"transactionId": 0}'
    return wrk.format("POST", base .. "/users/" .. user .. "/score", headers, body)
  end
  return wrk.format("GET", base .. "/users?userId=" .. user)
end

done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    "RESULT requests/s %.0f  p50 %.2f ms  p99 %.2f ms  requests %d  errors %d (connect %d, read %d, write %d, status %d, timeout %d)\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.requests, e.connect + e.read + e.write + e.status + e.timeout, e.connect, e.read, e.write, e.status,
    e.timeout))
end
