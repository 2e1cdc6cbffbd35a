/*
 * A plain record stored inside PlayerData's listVIPCar, read and written through its jsonFields
 * tuple.
 */
#pragma once
// One VIP car: level, lifetime, DEder rate and its time stamps (tick-stamp texts).
#include <cstdint>
#include <string>
#include <tuple>

#include "engine/core/json_record.h"

struct VipCarAttribute {
    std::string uniqueID;
    std::int32_t carID = 31;
    // Empty until set, and tickstamp::read gives nothing for an empty text, so readers must handle
    // that case.
    std::string createdTime;
    std::int64_t lifeTimeInSeconds = 0;
    std::string lastGetDEderTime;
    float dederPerSecond = 0;

    // PlayerData's own defaulted comparison relies on this one for its list of VIP cars.
    friend bool operator==(const VipCarAttribute&, const VipCarAttribute&) = default;

    static constexpr auto jsonFields() {
        using engine::json::field;
        // The quoted keys are independent of the member names, but saved games depend on them:
        // changing one loses that value from existing saves.
        return std::make_tuple(field("uniqueID", &VipCarAttribute::uniqueID), field("carID", &VipCarAttribute::carID),
                               field("createdTime", &VipCarAttribute::createdTime),
                               field("lifeTimeInSeconds", &VipCarAttribute::lifeTimeInSeconds),
                               field("lastGetDEderTime", &VipCarAttribute::lastGetDEderTime),
                               field("dederPerSecond", &VipCarAttribute::dederPerSecond));
    }
};
