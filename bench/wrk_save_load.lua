-- wrk script for the game server's save, load and login paths.
--   wrk -s bench/wrk_save_load.lua URL -- save|keyed|load|login TOKEN|EMAIL:PASSWORD
-- Every save carries a full saved game (452 bytes) and a rising gold value
-- (1, 2, 3… per thread); "keyed" saves also carry a fresh Idempotency-Key, as
-- the game sends them, so the server remembers each answer. With
-- WRK_TOKENS=TOKEN1,TOKEN2,… (and as many threads as connections) each thread
-- saves for its own account, one request at a time, so the database must end
-- with each account's saves in order and none missing.
-- Any answer that is not 200 with "success" stops the thread. done() prints
--   WRKRESULT rps=.. p50_ms=.. p99_ms=.. errors=.. requests=..
local mode  -- the token is a global: setup() may hand each thread its own
local counter = 0
local bad = 0

function setup(thread)
  threadIndex = (threadIndex or 0) + 1
  thread:set("id", threadIndex)
  local tokens = {}
  for t in (os.getenv("WRK_TOKENS") or ""):gmatch("[^,]+") do tokens[#tokens + 1] = t end
  if #tokens > 0 then
    thread:set("token", tokens[(threadIndex - 1) % #tokens + 1])
  end
end

function init(args)
  mode = args[1] or "save"
  token = token or args[2] or ""
  -- Keys never repeat, also over several runs against one server.
  keyPrefix = string.format("bench-%d-%d-", os.time(), id or 0)
end

local function savedGame(gold)
  return '{"playerEmail":"bench@example.com","totalExp":1200,"totalGold":' .. gold ..
    ',"totalDEder":3.5,"lastTimeGetGold":"638000000000000000","highestCarUnlocked":12,' ..
    '"listCarInSlotID":[12,11,10,9,8,0,0,3,2,1],"listCarOnRoadSlotNumber":[1,2,3],' ..
    '"listVIPCar":[{"uniqueID":"a1","carID":33,"createdTime":"638000000000000000",' ..
    '"lifeTimeInSeconds":3600,"lastGetDEderTime":"638000000000000000","dederPerSecond":0.001}],' ..
    '"purchasedCarCount":40}'
end

local function quoted(text)
  return '"' .. text:gsub('\\', '\\\\'):gsub('"', '\\"') .. '"'
end

function request()
  local headers = {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. token}
  if mode == "load" then
    return wrk.format("POST", "/api/loadgame", headers, '{"version":100}')
  end
  if mode == "login" then
    local email, password = token:match("^([^:]*):(.*)$")
    return wrk.format("POST", "/api/login", {["Content-Type"] = "application/json"},
      '{"email":' .. quoted(email) .. ',"password":' .. quoted(password) .. '}')
  end
  counter = counter + 1
  local body = '{"data":' .. quoted(savedGame(counter)) .. ',"msg":"Bench","version":100}'
  if mode == "keyed" then headers["Idempotency-Key"] = string.format("%s%012d", keyPrefix, counter) end
  return wrk.format("POST", "/api/savegame", headers, body)
end

function response(status, headers, body)
  local wanted = mode == "login" and '"token"' or '"success"'
  if status ~= 200 or not body:find(wanted, 1, true) then
    bad = bad + 1
    if bad == 1 then print("refused: " .. status .. " " .. body:sub(1, 120)) end
    wrk.thread:stop()
  end
end

function done(summary, latency, requests)
  local e = summary.errors
  local errors = e.connect + e.read + e.write + e.status + e.timeout
  io.write(string.format("WRKRESULT rps=%.1f p50_ms=%.3f p99_ms=%.3f errors=%d requests=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000,
    latency:percentile(99) / 1000, errors, summary.requests))
end
