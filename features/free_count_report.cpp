/*
 * Reports three counters to the server as JSON, turns seconds into the wait until the next UTC
 * midnight, and asks for the counters again once a day has turned. The refill component runs from
 * update, which remembers the day a used-up counter was seen and sends one request when a later
 * day begins. The answer comes back through the user-detail event subscribed in onEnable, and
 * onUserDetail writes the new counts into MyConstant, the shared store that the report and the
 * used-up test also read.
 */
#include "features/free_count_report.h"

#include <string>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/clock.h"
#include "server/server_comunication.h"

namespace {
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kGraceSeconds = 5;

std::int64_t serverNow(const GameController& gc) { return gc.gameClock().nowUnixSeconds(); }

// One counter at zero or below is enough, even while the other two still have uses left.
bool aCounterIsUsedUp() {
    return MyConstant::getFreeSpinWatchAdCount() <= 0 || MyConstant::getDEderSpinCount() <= 0 ||
           MyConstant::getNoGoldWatchAdCount() <= 0;
}
}  // namespace

void reportFreeCounts(GameController& gameController, engine::Component& owner) {
    if (!gameController.serverComunication) return;
    const std::string data = "{\"freespincount\":" + std::to_string(MyConstant::getFreeSpinWatchAdCount()) +
                             ",\"xcoinspincount\":" + std::to_string(MyConstant::getDEderSpinCount()) +
                             ",\"freegoldcount\":" + std::to_string(MyConstant::getNoGoldWatchAdCount()) + "}";
    gameController.serverComunication->updateFreeCount(data).start(owner);
}

std::int64_t secondsToNextDay(std::int64_t unixSeconds) {
    // Midnight itself counts as the start of a new day, so the result is never 0: 86399 gives 1 *
    // 86400 - 86399 = 1, while 86400 gives 2 * 86400 - 86400 = 86400.
    return (engine::DeviceClock::floorDiv(unixSeconds, kDay) + 1) * kDay - unixSeconds;
}

std::string timeLeftText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t h = seconds / 3600;
    // Whole minutes with the full hours taken off: 725 seconds give 12 minutes here and 5 seconds
    // below, shown as "12m 5s".
    const std::int64_t m = seconds / 60 % 60;
    const std::int64_t s = seconds % 60;
    if (h > 0) return std::to_string(h) + "h " + std::to_string(m) + "m";
    if (m > 0) return std::to_string(m) + "m " + std::to_string(s) + "s";
    return std::to_string(s) + "s";
}

std::int64_t secondsToCounterRefill(const GameController& gameController) {
    return secondsToNextDay(serverNow(gameController));
}

void FreeCountRefill::onEnable() {
    listening_ +=
        ServerComunication::onGetUserDetail.subscribe([this](const std::string& m, bool s) { onUserDetail(m, s); });
}

void FreeCountRefill::onDisable() { listening_.clear(); }

void FreeCountRefill::update() {
    if (!gameController || !gameController->serverComunication) return;
    if (!aCounterIsUsedUp()) {
        // Forgetting the day here means the next counter to run out is measured from its own day.
        day_ = -1;
        return;
    }
    // A few seconds late, so that a server clock a little behind ours has turned its day too.
    const std::int64_t day = engine::DeviceClock::floorDiv(serverNow(*gameController) - kGraceSeconds, kDay);
    // The first frame with a used-up counter only notes the day. With the grace, second 86403
    // still counts as day 0 and 86405 is the first of day 1.
    if (day_ < 0) day_ = day;
    // Runs each frame, so asking_ keeps a second request from going out before the answer to the
    // first.
    if (day <= day_ || asking_ || world().time() < retryAt_) return;
    asking_ = true;
    gameController->serverComunication->getUserDetail().start(*this);
}

void FreeCountRefill::onUserDetail(const std::string&, bool success) {
    // Only its own ask: another (the profile's) may have been read before a use was reported.
    if (!asking_) return;
    asking_ = false;
    if (!success || !ServerComunication::loginInfo) {
        // day_ stays as it was, so the day still counts as turned and update asks again once the
        // wait is over.
        retryAt_ = world().time() + kRetrySeconds;
        return;
    }
    const UserInfo& user = ServerComunication::loginInfo->user;
    MyConstant::setFreeSpinWatchAdCount(user.freespincount);
    MyConstant::setDEderSpinCount(user.xcoinspincount);
    MyConstant::setNoGoldWatchAdCount(user.gold);
    // Should a counter still be used up after this, update starts again from the current day and
    // waits for the next one.
    day_ = -1;
}
