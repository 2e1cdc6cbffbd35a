/*
 * Checks how gold and decimal numbers are written for the player, the fixed balance tables, the
 * counters kept on the device, and the step from Unix seconds to a date and time. The formatting
 * and table tests call static functions directly. The counter tests call app() before they touch a
 * counter, as the fixture's app binds the stores, and use restart() to read the values back as a
 * new process would.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log.h"
#include "tests/core/game_fixture.h"

namespace {

// A unit is used only above its threshold, not at it: 1000 stays plain and 1001 is 1K, 1000000 is
// still 1,000K and 1000001 is 1M. Division drops the rest, so 1999 is 1K. A negative amount is
// below the first threshold and is written in full.
TEST(ConvertDisplayGold, ShortFormsTruncate) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {1000, "1000"},
        {1001, "1K"},
        {1999, "1K"},
        {999999, "999K"},
        {1000000, "1,000K"},
        {1000001, "1M"},
        {1000000000, "1,000M"},
        {1000000001, "1B"},
        {464065028911, "464B"},
        {12345678901234, "12,345B"},
        {-2000000, "-2000000"},
        {INT64_MAX, "9,223,372,036B"},
    };
    for (auto [gold, text] : cases) EXPECT_EQ(MyConstant::convertDisplayGold(gold), text) << gold;
}

// The value is rounded to seven digits first and the form is chosen afterwards. Plain notation
// holds from 0.0001 up to 9999999; outside that range an exponent of at least two digits is used.
// Negative zero loses its sign.
TEST(FormatFloat, GeneralFormOfSevenDigits) {
    const std::pair<float, const char*> cases[] = {
        {0.3f, "0.3"},
        {1, "1"},
        {123.456f, "123.456"},
        {-2.5f, "-2.5"},
        {1.0f / 3, "0.3333333"},
        {1.0000001f, "1"},  // the eighth digit is not shown
        {1234567, "1234567"},
        {9999999, "9999999"},
        {10000000, "1E+07"},
        {15000000, "1.5E+07"},
        {12345678, "1.234568E+07"},
        {-15000000, "-1.5E+07"},
        {0.0001f, "0.0001"},
        {1e-5f, "1E-05"},
        {0.00001234f, "1.234E-05"},
        {9.99999999e-5f, "0.0001"},  // rounding to seven digits decides the form
        {3.4028235e38f, "3.402823E+38"},
        {1.4e-45f, "1.401298E-45"},
        {0, "0"},
        {-0.0f, "0"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(MyConstant::formatFloat(value), text) << text;
}

TEST(BalanceTables, TellingEntries) {
    using GC = GameController;
    GameSession session;  // a new run's spin weights
    EXPECT_EQ(GC::expTable[0], 50);
    EXPECT_EQ(GC::expTable[1], 100);
    EXPECT_EQ(GC::expTable[30], 83076749);
    // Entry k >= 1 is floor(100 * 1.6^(k-1)).
    long double v = 100;
    // v keeps its fraction from one entry to the next, and only the compared copy is cut: entry 4
    // is 409.6, stored as 409, and entry 5 is 655.36, stored as 655. Going on from 409 would give
    // 654.
    for (int k = 1; k < 31; ++k, v *= 1.6L) EXPECT_EQ(GC::expTable[k], static_cast<std::int32_t>(v)) << k;
    EXPECT_EQ(GC::carPriceTable[0], 100);
    EXPECT_EQ(GC::carPriceTable[9], 79428);
    EXPECT_EQ(GC::carPriceTable[30], 464065028911);
    EXPECT_EQ(GC::carPowerTable[0], 1);
    EXPECT_EQ(GC::carPowerTable[9], 1330);
    EXPECT_EQ(GC::carPowerTable[29], 3700904569);
    EXPECT_EQ(GC::spinRate[0], 5000000);
    EXPECT_EQ(GC::spinRate[12], 250);
    EXPECT_EQ(GC::dederRate[0] + GC::dederRate[9], 26);
    EXPECT_FLOAT_EQ(GC::dederSpinReward[9], 1.0f);
    EXPECT_EQ(GC::carPriceRate, 4);
    EXPECT_EQ(GC::rewardRate, 1500);
}

class CountersTest : public GameFixture {};

TEST_F(CountersTest, FreshDeviceDefaultsAndSettersSurviveARestart) {
    app();
    EXPECT_EQ(MyConstant::getNoGoldWatchAdCount(), 10);
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 5);
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 5);
    EXPECT_EQ(MyConstant::getTutorialStep(), 0);
    EXPECT_EQ(MyConstant::getGuestEmail(), "");
    EXPECT_EQ(MyConstant::getGuestPassword(), "");
    // Each new value differs from its default, so a counter that was lost in the restart can't
    // pass by falling back.
    MyConstant::setNoGoldWatchAdCount(3);
    MyConstant::setDEderSpinCount(2);
    MyConstant::setFreeSpinWatchAdCount(1);
    MyConstant::setTutorialStep(8);
    MyConstant::setGuestEmail("guest@x");
    MyConstant::setGuestPassword("pw123456");
    // Drops the app and resets the class-level state but keeps the data folder, so the values
    // below have to come from disk.
    restart();
    app();
    EXPECT_EQ(MyConstant::getNoGoldWatchAdCount(), 3);
    EXPECT_EQ(MyConstant::getDEderSpinCount(), 2);
    EXPECT_EQ(MyConstant::getFreeSpinWatchAdCount(), 1);
    EXPECT_EQ(MyConstant::getTutorialStep(), 8);
    EXPECT_EQ(MyConstant::getGuestEmail(), "guest@x");
    EXPECT_EQ(MyConstant::getGuestPassword(), "pw123456");
}

TEST_F(CountersTest, CopyToClipboardKeepsTheTextAndLogsIt) {
    app();
    engine::LogCapture log;
    MyConstant::CopyToClipboard("0xABC");
    EXPECT_EQ(app().platform().clipboard->text(), "0xABC");
    EXPECT_TRUE(log.contains("CopyToClipboard:  0xABC"));
}

TEST(UnixTimeStamp, ZeroIsTheEpochAsALocalDateTime) {
    const DateTime t = MyConstant::UnixTimeStampToDateTime(0);
    EXPECT_EQ(t.unixMicros, 0);
    EXPECT_EQ(t.kind, DateTimeKind::Local);
    // Past 2038 the seconds stay exact.
    EXPECT_EQ(MyConstant::UnixTimeStampToDateTime(4102444800).unixMicros, 4102444800000000);
}

}  // namespace
