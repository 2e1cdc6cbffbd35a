#pragma once
// The three advert and spin counters: reported to the server after every use,
// and given back by it for each of its days, so a used-up counter comes back
// at the server's next midnight (UTC).
#include <cstdint>
#include <string>

#include "engine/core/object.h"

class GameController;

// Sends {"freespincount", "xcoinspincount", "freegoldcount"} (in this order)
// without waiting for the answer; the request belongs to `owner`.
void reportFreeCounts(GameController& gameController, engine::Component& owner);

// Seconds from `unixSeconds` to the next midnight UTC: 1 to 86400.
std::int64_t secondsToNextDay(std::int64_t unixSeconds);
// A time left: "5h 12m" from an hour on, "12m 5s" below, "45s" below a minute.
std::string timeLeftText(std::int64_t seconds);
// The time left until the counters come back, by the server's time the game holds.
std::int64_t secondsToCounterRefill(const GameController& gameController);

// When the server's day turns while a counter is used up, asks the server
// for the counters again (the user record); a failed ask is tried again a
// minute later.
class FreeCountRefill : public engine::Component {
public:
    static constexpr double kRetrySeconds = 60;

    GameController* gameController = nullptr;
    MERGEROAD_REQUIRES(gameController)

    void onEnable() override;
    void onDisable() override;
    void update() override;
    // The user record's counters, taken whenever the server sends the record.
    void onUserDetail(const std::string& msg, bool success);

private:
    std::int64_t day_ = -1;  // the server's day the used-up counter belongs to
    bool asking_ = false;
    double retryAt_ = 0;
};
