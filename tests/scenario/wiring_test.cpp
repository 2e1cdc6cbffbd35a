#include <gtest/gtest.h>

#include "app/game_app.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "features/dialog_shop.h"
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

// A reference an installer forgets is named: the shop's game controller, which the shop used to
// hide behind a silent return.
TEST(Wiring, ABindingAnInstallerForgetsIsNamedWhenTheSceneIsBuilt) {
    GameApp::resetClassLevelState();
    testsupport::TempFolder folder;
    engine::ManualClock clock;
    engine::LogCapture log;
    {
        GameApp app(GameOptions{folder.path(), &clock, testsupport::kFixedSeed});
        app.startOnLocalRecord();
        DialogShop* dialog = nullptr;
        app.world().forEachObject([&](engine::GameObject& o) {
            if (auto* d = o.getComponent<DialogShop>()) dialog = d;
        });
        ASSERT_NE(dialog, nullptr);
        std::vector<engine::Component::Required> required;
        dialog->requiredReferences(required);
        ASSERT_FALSE(required.empty());
        dialog->gameController = nullptr;  // as an installer that forgot it would leave it
        EXPECT_EQ(engine::Component::unboundReferences({dialog}),
                  std::vector<std::string>{"DialogShop.gameController unbound (on " + dialog->gameObject().name + ")"});
    }
    GameApp::resetClassLevelState();
}

}  // namespace
