// Every control a player presses, on a phone (tests/scenario/dialog_walk.h): each dialog is opened (and each
// of its pages shown), and every active control in it must take a finger of
// 44 × 44 points, and no two of them may share a point, so that growing a hit
// area never steals another control's taps. The phone is 390 × 844 points, the
// size the web page is tested at; the game fits its 9 units across that width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/my_constant.h"
#include "engine/core/physics.h"
#include "engine/ui/interactable.h"
#include "engine/ui/render.h"
#include "engine/ui/scroll_list.h"
#include "shell/dialog_tutorial.h"
#include "shell/text_size.h"
#include "shell/ui_scale_animation.h"
#include "tests/scenario/dialog_walk.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr float kMinimumPoints = 44;

struct Control {
    std::string name;
    const engine::GameObject* object;
    engine::ScreenRect rect;  // the hit area in points
};

// At each text size: larger texts grow buttons and rows, never into another control.
class TouchTargets : public testsupport::DialogWalk, public ::testing::WithParamInterface<int> {
protected:
    std::set<std::string> checked;

    void launchAt(bool gameScene, std::int32_t tutorialStep = DialogTutorial::kFinished) {
        launch(gameScene, tutorialStep, [] { TextSize::set(GetParam()); });
    }

    engine::ScreenRect onScreen(const engine::GameObject& o, engine::Vec2 size) {
        const auto* cam = engine::Camera::main(app->world());
        engine::ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f}) {
                const engine::Vec2 p =
                    cam->worldToScreenPoint(o.transform().transformPoint({sx * size.x, sy * size.y, 0}));
                r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
            }
        return r;
    }
    // The active controls under `root` that show whole (a list row scrolled half out is reached by scrolling).
    std::vector<Control> controls(const engine::GameObject& root) {
        std::vector<Control> found;
        engine::forEachDrawable(app->world(), [&](engine::GameObject& o, const engine::DrawPlace& place) {
            if (!inside(o, root)) return;
            auto* w = o.getComponent<engine::Interactable>();
            if (!w || !w->enabled()) return;
            const engine::ScreenRect r = onScreen(o, w->hitRectSize());
            if (place.clip && !(r.left >= place.clip->left - 1 && r.right <= place.clip->right + 1 &&
                                r.top >= place.clip->top - 1 && r.bottom <= place.clip->bottom + 1))
                return;
            found.push_back({o.name, &o, r});
        });
        return found;
    }
    // Checks one screen of controls: big enough, and apart (a list and the rows inside it excepted).
    void check(const std::string& view, const engine::GameObject& root) {
        const auto found = controls(root);
        for (const auto& c : found) {
            checked.insert(c.name);
            const float w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
            EXPECT_GE(std::min(w, h), kMinimumPoints - 0.01f)
                << view << ": " << c.name << " takes " << std::lround(w) << " × " << std::lround(h) << " points";
        }
        for (std::size_t i = 0; i < found.size(); ++i)
            for (std::size_t j = i + 1; j < found.size(); ++j) {
                const auto &a = found[i], &b = found[j];
                if (inside(*a.object, *b.object) || inside(*b.object, *a.object)) continue;
                // A stand-in laid exactly over a control (the tutorial's purchase button) takes its taps on purpose.
                if (std::fabs(a.rect.left + a.rect.right - b.rect.left - b.rect.right) < 1 &&
                    std::fabs(a.rect.top + a.rect.bottom - b.rect.top - b.rect.bottom) < 1)
                    continue;
                const engine::ScreenRect o = a.rect.intersect(b.rect);
                EXPECT_FALSE(o.right - o.left > 0.5f && o.bottom - o.top > 0.5f)
                    << view << ": " << a.name << " and " << b.name << " share a part of their hit areas";
            }
    }
};

}  // namespace

TEST_P(TouchTargets, EveryControlOfTheGameSceneTakesAFinger) {
    launchAt(true);
    check("the board", find("Scene"));
    const Visit visit = [this](const std::string& view, engine::GameObject& root) { check(view, root); };
    walkDialogs(visit);
    walkOverlays(visit);
    for (const char* name :
         {"btnSettings", "sliderMusic", "toggleBatterySaver", "btnShopBuy1", "btnSpinDEder", "btnWallet", "btnTransfer",
          "btnClose", "ButtonPurchaseCar", "CarInSlotPrefab1", "btnCancelWait", "btnAdClose", "sliderTextSize"})
        EXPECT_TRUE(checked.count(name)) << name << " was never walked";
}

TEST_P(TouchTargets, TheTutorialsControlsTakeAFinger) {
    launchAt(true, 3);  // "Tap the button to buy your first car": the bubble and the tutorial's own purchase button
    check("the tutorial", find("Scene"));
    for (const char* name : {"btnTutorialNext", "TutorialPurchaseCar", "btnSettings"})
        EXPECT_TRUE(checked.count(name)) << name << " was never walked";
}

TEST_P(TouchTargets, EveryControlOfTheLoginFormsTakesAFinger) {
    launchAt(false);
    walkLoginForms([this](const std::string& view, engine::GameObject& root) { check(view, root); });
    for (const char* name : {"btnPlayAsGuest", "btnRetry", "btnUseForms"})
        EXPECT_TRUE(checked.count(name)) << name << " was never walked";
}

INSTANTIATE_TEST_SUITE_P(TextSizes, TouchTargets, ::testing::Values(100, 150),
                         [](const auto& p) { return "At" + std::to_string(p.param); });
