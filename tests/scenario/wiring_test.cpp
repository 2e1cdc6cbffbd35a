#include <gtest/gtest.h>

#include "app/game_app.h"
#include "app/scene/parts.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> wiringErrors(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (auto& line : log.lines())
        if (line.find("Wiring:") != std::string::npos) out.push_back(line);
    return out;
}

// Both scenes as the player meets them: every installer binds everything it was to bind.
TEST(Wiring, BothScenesBuildWithEveryReferenceBound) {
    GameApp::resetClassLevelState();
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    engine::LogCapture log;
    {
        GameApp app(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        app.start();
        app.world().frame(1.0f / 60);
        ASSERT_NE(app.world().find("GroupSignin"), nullptr);
        app.startOnLocalRecord();
        app.world().frame(1.0f / 60);
        ASSERT_NE(app.world().find("gridCarInSlot"), nullptr);
    }
    GameApp::resetClassLevelState();
    EXPECT_EQ(wiringErrors(log), std::vector<std::string>{});
}

TEST(Wiring, AnUnboundReferenceIsOneLineNamingItsComponentAndField) {
    engine::LogCapture log;
    int bound = 1;
    EXPECT_FALSE(
        checkWiring("installExample",
                    {{"Example", "label", &bound}, {"Example", "dialogThing", nullptr}, {"Other", "button", nullptr}}));
    EXPECT_EQ(wiringErrors(log), (std::vector<std::string>{"Wiring: installExample left Example.dialogThing unbound",
                                                           "Wiring: installExample left Other.button unbound"}));
    EXPECT_TRUE(checkWiring("installExample", {{"Example", "label", &bound}}));
}

}  // namespace
