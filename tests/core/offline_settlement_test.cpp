// The road's gold for the time away: paid once, for at most the real time
// away (three hours at the most), at the road the game was left with.
#include "core/offline_settlement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr std::int64_t kNow = 1'767'225'600;  // 2026-01-01, where the manual clock starts

std::string stampAt(std::int64_t unixSeconds) {
    return tickstamp::write({unixSeconds * 1'000'000, DateTimeKind::Local});
}
DateTime at(std::int64_t unixSeconds) { return {unixSeconds * 1'000'000, DateTimeKind::Local}; }

std::int64_t stampSeconds(const std::string& stamp, const engine::DeviceClock& clock) {
    const auto t = tickstamp::read(stamp, clock);
    EXPECT_TRUE(t) << stamp;
    return t ? engine::DeviceClock::floorDiv(t->unixMicros, 1'000'000) : 0;
}

TEST(OfflineSettlement, TheRoadPaysTheTimeAwayUpToThreeHoursAndATimeAwayOfMoreThanAMinuteIsTold) {
    struct Case {
        const char* name;
        std::int64_t goldPerSecond;
        std::string stamp;
        std::int64_t away, gold;
        bool told;
        std::int64_t stampAfter;  // seconds from now
    };
    const Case cases[] = {
        {"two hours", 100, stampAt(kNow - 7200), 7200, 720'000, true, 0},
        {"a minute", 100, stampAt(kNow - 60), 60, 6000, false, 0},
        {"a minute and a second", 100, stampAt(kNow - 61), 61, 6100, true, 0},
        {"five hours: three are paid", 100, stampAt(kNow - 5 * 3600), 10800, 1'080'000, true, 0},
        {"nothing on the road", 0, stampAt(kNow - 7200), 0, 0, false, 0},
        {"a new record", 100, "", 0, 0, false, 0},
        {"a stamp that does not read", 100, "yesterday", 0, 0, false, 0},
        {"a stamp a second ahead: the clocks' rounding", 100, stampAt(kNow + 1), 0, 0, false, 1},
        {"a stamp ahead of the server", 100, stampAt(kNow + 500), 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ManualClock game;
        OfflineSettlement settlement;
        settlement.begin(c.goldPerSecond);
        PlayerData record;
        record.totalGold = 10;
        record.lastTimeGetGold = c.stamp;
        const auto paid = settlement.settleGold(record, at(kNow), game);
        EXPECT_EQ(paid.awaySeconds, c.away);
        EXPECT_EQ(paid.gold, c.gold);
        EXPECT_EQ(paid.told, c.told);
        EXPECT_EQ(record.totalGold, 10 + c.gold);
        EXPECT_EQ(stampSeconds(record.lastTimeGetGold, game), kNow + c.stampAfter);
        // Settled again at the same time (a quick pause and resume): nothing more.
        EXPECT_EQ(settlement.settleGold(record, at(kNow), game).gold, 0);
        EXPECT_EQ(record.totalGold, 10 + c.gold);
    }
}

TEST(OfflineSettlement, TheTicksBeforeTheAnswerMoveTheStampOnlyByWhatTheyPaid) {
    // Played a minute before the answer came, with the device's clock turned
    // ten years each way meanwhile: the answer pays the time away once.
    engine::ManualClock game;
    OfflineSettlement settlement;
    PlayerData record;
    record.lastTimeGetGold = stampAt(kNow - 3600);
    settlement.begin(100);
    for (int tick = 0; tick < 20; ++tick) {
        game.set(game.nowUnixMicros() + (tick % 2 ? 1 : -1) * 315'360'000'000'000LL);
        settlement.stampGoldTick(record, 100, game);  // each tick paid its own 3 s
    }
    EXPECT_EQ(stampSeconds(record.lastTimeGetGold, game), kNow - 3600 + 60);
    const auto paid = settlement.settleGold(record, at(kNow + 60), game);
    EXPECT_EQ(paid.awaySeconds, 3600);
    EXPECT_TRUE(settlement.awaiting()) << "until the hub says the whole time away is paid";
    settlement.settled(100);
    EXPECT_FALSE(settlement.awaiting());
    // From then on a tick stamps the game's clock, and never back.
    game.set(kNow * 1'000'000 + 120'000'000);
    settlement.stampGoldTick(record, 100, game);
    EXPECT_EQ(stampSeconds(record.lastTimeGetGold, game), kNow + 120);
    game.set(kNow * 1'000'000);
    settlement.stampGoldTick(record, 100, game);
    EXPECT_EQ(stampSeconds(record.lastTimeGetGold, game), kNow + 120);
    // An unknown stamp before the answer stays unknown: the answer starts it.
    record.lastTimeGetGold = "";
    settlement.begin(100);
    settlement.stampGoldTick(record, 100, game);
    EXPECT_EQ(record.lastTimeGetGold, "");
}

TEST(OfflineSettlement, TheTimeAwayEarnsAtTheRoadItBeganWith) {
    struct Case {
        const char* name;
        std::int64_t first, second;  // the road at a start, then at a return from pause
        bool settledBetween;
        std::int64_t gold;  // for an hour away
    };
    const Case cases[] = {
        {"cars called back before the answer", 100, 0, false, 360'000},
        {"cars sent before the answer", 0, 100, false, 0},
        {"a new time away after a settlement", 100, 50, true, 180'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ManualClock game;
        OfflineSettlement settlement;
        PlayerData record;
        record.lastTimeGetGold = stampAt(kNow - 3600);
        settlement.begin(c.first);
        if (c.settledBetween) {
            settlement.settleGold(record, at(kNow - 3600), game);
            settlement.settled(c.first);
        }
        settlement.begin(c.second);
        EXPECT_EQ(settlement.settleGold(record, at(kNow), game).gold, c.gold);
    }
}

}  // namespace
