-- wrk script: every thread saves the game of its own account, one request at a
-- time, gold 1, 2, 3…, so the database must end with each account's saves in
-- that order and none missing.
--   WRK_TOKENS=TOKEN1,TOKEN2,… wrk -tN -cN -s bench/wrk_saves_in_order.lua URL
-- (N threads and N connections: one connection, one account per thread.)
-- done() prints WRKRESULT rps=.. p99_ms=.. errors=.. requests=..
local threads = {}
local index = 0

function setup(thread)
  index = index + 1
  local tokens = {}
  for t in (os.getenv("WRK_TOKENS") or ""):gmatch("[^,]+") do tokens[#tokens + 1] = t end
  thread:set("token", tokens[(index - 1) % #tokens + 1])
  threads[#threads + 1] = thread
end

local counter = 0
local bad = 0

local function savedGame(gold)
  return '{"playerEmail":"bench@example.com","totalExp":1200,"totalGold":' .. gold ..
    ',"totalDEder":3.5,"lastTimeGetGold":"638000000000000000","highestCarUnlocked":12,' ..
    '"listCarInSlotID":[12,11,10,9,8,0,0,3,2,1],"listCarOnRoadSlotNumber":[1,2,3],' ..
    '"listVIPCar":[{"uniqueID":"a1","carID":33,"createdTime":"638000000000000000",' ..
    '"lifeTimeInSeconds":3600,"lastGetDEderTime":"638000000000000000","dederPerSecond":0.001}],' ..
    '"purchasedCarCount":40}'
end

function request()
  counter = counter + 1
  local body = '{"data":"' .. savedGame(counter):gsub('"', '\\"') .. '","msg":"Bench","version":100}'
  return wrk.format("POST", "/api/savegame",
    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. token}, body)
end

function response(status, headers, body)
  if status ~= 200 or not body:find('"success"', 1, true) then
    bad = bad + 1
    if bad == 1 then print("refused: " .. status .. " " .. body:sub(1, 120)) end
    wrk.thread:stop()
  end
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("WRKRESULT rps=%.1f p99_ms=%.3f errors=%d requests=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(99) / 1000,
    e.connect + e.read + e.write + e.status + e.timeout, summary.requests))
end
