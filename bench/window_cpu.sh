#!/usr/bin/env bash
# The game window's CPU use with six cars driving, under Xvfb (no GPU: Mesa's
# software GL is the only driver). Needs Debian's xvfb. Prints the game's
# share of one core over SECONDS after a 4 s warm-up.
#   bench/window_cpu.sh [BINARY] [SECONDS] [--battery-saver]
set -euo pipefail
bin=${1:-build/release/app/mergeroad}
secs=${2:-10}
data=$(mktemp -d)
trap 'rm -rf "$data"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
cat >"$data/PlayerData.json" <<'JSON'
{"playerEmail": "", "totalExp": 0, "totalGold": 10000, "totalDEder": 0, "lastTimeGetGold": "", "highestCarUnlocked": 10,
 "listCarInSlotID": [5, 6, 7, 8, 9, 10, 3, 3, 0, 0], "listCarOnRoadSlotNumber": [1, 2, 3, 4, 5, 6], "listVIPCar": [],
 "purchasedCarCount": 1}
JSON
# A player past the tutorial; the battery saver on when asked.
saver=0
[ "${3:-}" = "--battery-saver" ] && saver=1
echo "{\"int\":{\"tutorialStep\":8,\"batterySaver\":$saver},\"float\":{},\"string\":{}}" >"$data/preferences.json"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x900x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$bin" --data-dir "$data" --skip-login >"$data/run.log" 2>&1 &
game=$!
sleep 4
hz=$(getconf CLK_TCK)
t0=$(awk '{print $14 + $15}' /proc/$game/stat)
s0=$(date +%s.%N)
sleep "$secs"
t1=$(awk '{print $14 + $15}' /proc/$game/stat)
s1=$(date +%s.%N)
kill -TERM "$game"
wait "$game" || true
awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
  'BEGIN { printf "game: %.1f %% of one core\n", 100 * t / hz / (s1 - s0) }'
grep -E "^Frames|draws on the CPU" "$data/run.log" || true
