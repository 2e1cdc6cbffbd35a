// One scripted session of play ends in the same saved game whatever the frame length.
#include <gtest/gtest.h>

#include "tests/scenario/board_session.h"

namespace {

std::string playScriptedSession(float frame) {
    BoardSession s;
    auto until = [&](double t) { s.step(static_cast<float>(t - s.world().time()), frame); };
    auto& entry = *s.world().findWithTag("StartPoint");
    s.clickPurchase();
    s.clickPurchase();
    s.clickPurchase();
    until(0.5);
    s.drag(s.at(1), s.at(2).gameObject());  // a new level: the unlock screen
    until(2.8);
    s.clickUnlockScreen();
    until(3.5);
    s.drag(s.at(2), entry);
    until(4.0);
    s.drag(s.at(3), entry);
    until(7.2);
    s.clickPurchase();
    until(8.0);
    s.drag(s.at(3), s.at(1).gameObject());  // merges a driving car
    until(9.1);
    s.drag(s.at(2), s.at(5).gameObject());  // moves the other driving car
    until(16.0);
    EXPECT_EQ(s.gc().listCarOnRoad.size(), 1u);
    EXPECT_GT(s.record().totalGold, 10000 - 400 - 800 - 1200 - 1600);
    return s.savedText();
}

}  // namespace

TEST(BoardDeterminism, LongAndShortFramesEndInTheSameSavedGame) {
    const std::string coarse = playScriptedSession(0.1f);
    const std::string fine = playScriptedSession(0.01f);
    EXPECT_EQ(coarse, fine);
    EXPECT_NE(coarse.find("\"listCarOnRoadSlotNumber\":[5]"), std::string::npos) << coarse;
}
