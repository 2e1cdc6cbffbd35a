// What a saved record from disk or network may not bring into the game.
#include <gtest/gtest.h>

#include <limits>

#include "records/player_data.h"

namespace {

// One road list as saved and the list expected after loading; the first field names the case in a
// failure message.
struct RoadCase {
    const char* what;
    std::vector<std::int32_t> road;
    std::vector<std::int32_t> kept;
};

TEST(PlayerDataAtTheDoor, TheRoadListKeepsOnlyDistinctOccupiedSlotsOfTheBoard) {
    // Slots 1, 2, 5 and 10 hold cars; 3 is empty.
    const RoadCase cases[] = {
        {"valid entries in their order", {5, 1, 10}, {5, 1, 10}},
        {"an empty slot", {3, 5}, {5}},
        {"a slot twice", {5, 5, 1, 5}, {5, 1}},
        {"outside the board", {0, -1, 11, 2, 2147483647}, {2}},
        {"nothing valid", {3, 0, 12}, {}},
    };
    for (const auto& c : cases) {
        PlayerData d;
        // Slot numbers count from 1 while the list counts from 0, so slot 5 is the fifth entry, 9.
        // A zero marks an empty slot. With ten entries, 11 is the first number past the board.
        d.listCarInSlotID = {4, 7, 0, 0, 9, 0, 0, 0, 0, 30};
        d.listCarOnRoadSlotNumber = c.road;
        PlayerData back;
        // A bad entry is dropped without failing the load. Of a repeated slot the first mention
        // stays in its place: {5, 5, 1, 5} becomes {5, 1}.
        ASSERT_TRUE(PlayerData::fromJson(d.toJson(), back)) << c.what;
        EXPECT_EQ(back.listCarOnRoadSlotNumber, c.kept) << c.what;
        EXPECT_EQ(back.listCarInSlotID, d.listCarInSlotID) << c.what;
    }
}

TEST(PlayerDataAtTheDoor, APurchaseCounterBelowOneReadsAsOne) {
    // The last value is the smallest 32-bit integer, written as a subtraction because 2147483648
    // does not fit an int.
    for (int count : {0, -1, -2147483647 - 1}) {
        PlayerData d;
        d.purchasedCarCount = count;
        PlayerData back;
        ASSERT_TRUE(PlayerData::fromJson(d.toJson(), back));
        EXPECT_EQ(back.purchasedCarCount, 1) << count;
    }
    PlayerData d;
    // An ordinary count must come through unchanged, so that a reader answering 1 to everything
    // would fail.
    d.purchasedCarCount = 57;
    PlayerData back;
    ASSERT_TRUE(PlayerData::fromJson(d.toJson(), back));
    EXPECT_EQ(back.purchasedCarCount, 57);
}

TEST(PlayerDataGold, AddingStaysWithinTheSixtyFourBitRange) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t start, add, expected;
    } cases[] = {
        {10000, 24, 10024}, {10000, -10000, 0},   {kMax - 5, 5, kMax},  {kMax - 5, 6, kMax},
        {kMax, kMax, kMax}, {kMax, -1, kMax - 1}, {kMin + 3, -4, kMin}, {kMin, kMin, kMin},
    };
    // A sum beyond the range stops at its end: kMax - 5 plus 6 gives kMax, and kMin + 3 minus 4
    // gives kMin. Sums that just fit, such as kMax - 5 plus 5, stay exact.
    for (const auto& c : cases) {
        PlayerData d;
        d.totalGold = c.start;
        d.addGold(c.add);
        EXPECT_EQ(d.totalGold, c.expected) << c.start << " + " << c.add;
    }
}

}  // namespace
