#pragma once
// The whole saved game of one account. Its JSON text is both the local save
// file and the payload of the cloud save.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/json_record.h"
#include "records/vip_car_attribute.h"

struct PlayerData {
    std::string playerEmail = "**************";
    std::int32_t totalExp = 0;
    std::int64_t totalGold = 10000;
    float totalDEder = 0;
    std::string lastTimeGetGold;
    std::int32_t highestCarUnlocked = 0;
    std::array<std::int32_t, 10> listCarInSlotID{};
    std::vector<std::int32_t> listCarOnRoadSlotNumber;
    std::vector<VipCarAttribute> listVIPCar;
    std::int32_t purchasedCarCount = 1;

    friend bool operator==(const PlayerData&, const PlayerData&) = default;

    // The compact JSON text, members in declaration order.
    std::string toJson() const;
    // Reads a record from its JSON text; false when the text is not a JSON object.
    // What comes from disk or network is cleaned on the way in (see sanitize).
    static bool fromJson(std::string_view text, PlayerData& out);
    // Keeps only road entries that name a distinct, occupied slot of the board
    // (1 to 10) and reads a purchase counter below 1 as 1: the board and the
    // purchase price build on both.
    void sanitize();
    // Adds (or, negative, takes) gold, staying within the 64-bit range.
    void addGold(std::int64_t amount);

    static constexpr auto jsonFields() {
        using engine::json::field;
        return std::make_tuple(field("playerEmail", &PlayerData::playerEmail), field("totalExp", &PlayerData::totalExp),
                               field("totalGold", &PlayerData::totalGold), field("totalDEder", &PlayerData::totalDEder),
                               field("lastTimeGetGold", &PlayerData::lastTimeGetGold),
                               field("highestCarUnlocked", &PlayerData::highestCarUnlocked),
                               field("listCarInSlotID", &PlayerData::listCarInSlotID),
                               field("listCarOnRoadSlotNumber", &PlayerData::listCarOnRoadSlotNumber),
                               field("listVIPCar", &PlayerData::listVIPCar),
                               field("purchasedCarCount", &PlayerData::purchasedCarCount));
    }
};
