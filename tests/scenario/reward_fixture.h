#pragma once
// The game scene with the advert SDK filling at once, and the steps a player
// takes with the rewarding dialogs: open one, press its buttons, watch an
// advert to the end or close it early.
#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "core/my_constant.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "shell/ad_manager.h"
#include "shell/dialog_tutorial.h"
#include "shell/ui_controller.h"
#include "tests/scenario/board_session.h"

class RewardScene : public ::testing::Test {
protected:
    // A player past the tutorial, whose hints would cover the dialogs.
    static constexpr std::int32_t kTutorialDone = DialogTutorial::kLastStep + 1;
    explicit RewardScene(const PlayerData& record = {}, engine::AdSettings ads = BoardSession::instantAdverts())
        : s(record, kTutorialDone, ads) {
        s.settleAdverts();  // the game controller's first request
    }

    AdManager& ads() { return *s.gc().adManager; }
    UIController& ui() { return *s.gc().uiController; }
    void press(const std::string& name) { s.press(s.object(name)); }
    bool shown(const std::string& name) {
        auto* o = s.world().find(name);
        return o && o->activeInHierarchy();
    }
    std::string label(const std::string& name) { return s.object(name).getComponentInChildren<engine::Label>()->text; }
    // Opens a dialog and lets its opening animation end.
    void open(void (UIController::*opener)()) {
        (ui().*opener)();
        s.step(0.5f);
    }
    // The advert on screen plays `seconds`, then the player presses its close control
    // (shown at the end) or, before the end, closes it the way a back gesture would.
    void watch(double seconds = 5) {
        ASSERT_TRUE(shown("AdvertOverlay")) << "no advert on screen";
        s.step(static_cast<float>(seconds));
        s.settleAdverts();
        if (shown("btnAdClose"))
            press("btnAdClose");
        else
            s.ads().closeAdvert();
        s.settleAdverts();
    }

    BoardSession s;
};
