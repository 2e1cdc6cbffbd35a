-- wrk script for the game server's save and load paths.
--   wrk -s bench/wrk_save_load.lua URL -- save|load TOKEN
-- Every save carries a full saved game and a rising gold value.
local mode, token
local counter = 0

function init(args)
  mode = args[1] or "save"
  token = args[2] or ""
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
  counter = counter + 1
  local body = '{"data":' .. quoted(savedGame(counter)) .. ',"msg":"Bench","version":100}'
  return wrk.format("POST", "/api/savegame", headers, body)
end

function response(status, headers, body)
  if status ~= 200 or not body:find('"success"', 1, true) then
    print("refused: " .. status .. " " .. body:sub(1, 120))
    wrk.thread:stop()
  end
end
