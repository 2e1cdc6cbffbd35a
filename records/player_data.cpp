/*
 * Converts the saved game to and from JSON and guards its values: each successful read passes
 * through sanitize before the caller gets the record.
 */
#include "records/player_data.h"

#include <algorithm>
#include <limits>

std::string PlayerData::toJson() const { return engine::json::write(*this); }

bool PlayerData::fromJson(std::string_view text, PlayerData& out) {
    if (!engine::json::read(text, out)) return false;
    out.sanitize();
    return true;
}

void PlayerData::sanitize() {
    std::vector<std::int32_t> road;
    // Slots count from 1, the array from 0. With only slots 1 and 3 occupied, the list 3, 3, 11,
    // 2, 1 becomes 3, 1: first mentions stay, in order.
    for (std::int32_t slot : listCarOnRoadSlotNumber) {
        const bool onBoard = slot >= 1 && slot <= static_cast<std::int32_t>(listCarInSlotID.size());
        if (!onBoard || listCarInSlotID[static_cast<std::size_t>(slot - 1)] <= 0) continue;
        if (std::find(road.begin(), road.end(), slot) != road.end()) continue;
        road.push_back(slot);
    }
    listCarOnRoadSlotNumber = std::move(road);
    if (purchasedCarCount < 1) purchasedCarCount = 1;
}

void PlayerData::addGold(std::int64_t amount) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // Compares against the remaining room instead of adding first, because signed overflow is
    // undefined.
    if (amount > 0 && totalGold > kMax - amount)
        totalGold = kMax;
    else if (amount < 0 && totalGold < kMin - amount)
        totalGold = kMin;
    else
        totalGold += amount;
}
