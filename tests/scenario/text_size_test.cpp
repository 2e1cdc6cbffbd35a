// The text size on a phone: every dialog, each page of the account menu, the
// overlays, the login forms, the tutorial's bubble and a long toast are shown at
// 100 % and at 150 % (tests/scenario/dialog_walk.h), and every text that shows
// must lie inside its panel, and no two texts may share a point. A text wholly
// covered by an opaque picture drawn over it (a switch's face) is not seen.
// The sizes of texts are the fonts' own, as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/headless.h"
#include "core/button_purchase_car.h"
#include "core/save_data.h"
#include "engine/core/physics.h"
#include "engine/ui/render.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_fit.h"
#include "shell/dialog_settings.h"
#include "shell/text_size.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"
#include "tests/scenario/dialog_walk.h"

namespace {

struct ShownText {
    std::string text;
    const engine::GameObject* object;
    engine::ScreenRect rect;         // points, within its clip
    std::vector<engine::Vec2> quad;  // its corners, turned with it (a wheel's words)
};

// Two convex outlines share more than a point: no edge of either separates them.
bool overlap(const std::vector<engine::Vec2>& a, const std::vector<engine::Vec2>& b) {
    for (const auto* poly : {&a, &b})
        for (std::size_t i = 0; i < poly->size(); ++i) {
            const engine::Vec2 p = (*poly)[i], q = (*poly)[(i + 1) % poly->size()];
            const engine::Vec2 n{q.y - p.y, p.x - q.x};
            auto span = [&](const std::vector<engine::Vec2>& s) {
                float lo = 1e30f, hi = -1e30f;
                for (const auto& v : s)
                    lo = std::min(lo, v.x * n.x + v.y * n.y), hi = std::max(hi, v.x * n.x + v.y * n.y);
                return std::pair{lo, hi};
            };
            const auto [alo, ahi] = span(a);
            const auto [blo, bhi] = span(b);
            if (ahi <= blo || bhi <= alo) return false;
        }
    return true;
}

class TextSizeWalk : public testsupport::DialogWalk, public ::testing::WithParamInterface<int> {
protected:
    std::set<std::string> seen;  // the texts checked, by their object's name
    int views = 0;

    void launchAt(bool gameScene, std::int32_t tutorialStep = DialogTutorial::kFinished) {
        launch(gameScene, tutorialStep, [] { TextSize::set(GetParam()); });
        ASSERT_FLOAT_EQ(engine::TextScale::factor(), static_cast<float>(GetParam()) / 100);
    }

    std::vector<engine::Vec2> corners(const engine::GameObject& o, const engine::LocalRect& r) {
        const auto* cam = engine::Camera::main(app->world());
        std::vector<engine::Vec2> out;
        for (const auto& [x, y] : {std::pair{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}})
            out.push_back(cam->worldToScreenPoint(o.transform().transformPoint({x, y, 0})));
        return out;
    }
    static engine::ScreenRect around(const std::vector<engine::Vec2>& quad) {
        engine::ScreenRect out{1e9f, 1e9f, -1e9f, -1e9f};
        for (const auto& p : quad)
            out = {std::min(out.left, p.x), std::min(out.top, p.y), std::max(out.right, p.x),
                   std::max(out.bottom, p.y)};
        return out;
    }
    using Vec2 = engine::Vec2;
    static engine::ScreenRect pictureRect(const engine::DrawItem& d) {
        const float hx = (std::fabs(d.axisX.x) + std::fabs(d.axisY.x)) / 2;
        const float hy = (std::fabs(d.axisX.y) + std::fabs(d.axisY.y)) / 2;
        return {d.center.x - hx, d.center.y - hy, d.center.x + hx, d.center.y + hy};
    }
    static bool holds(const engine::ScreenRect& outer, const engine::ScreenRect& r, float slack = 1) {
        return r.left >= outer.left - slack && r.right <= outer.right + slack && r.top >= outer.top - slack &&
               r.bottom <= outer.bottom + slack;
    }

    // The texts under `root` a player sees.
    std::vector<ShownText> texts(const engine::GameObject& root) {
        const auto items = engine::buildDrawList(app->world());
        std::vector<ShownText> found;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& d = items[i];
            if (d.kind != engine::DrawItem::Kind::Text || !inside(*d.object, root)) continue;
            const auto* label = d.object->getComponent<engine::Label>();
            // A line's box holds the font's leading over and under the letters: two lines set
            // close together may share it.
            engine::LocalRect box = engine::labelRect(*label);
            const float leading = 0.1f * label->fontSize * engine::TextScale::factor() * 1.17f / engine::kPointsPerUnit;
            box.bottom += leading, box.top -= leading;
            auto quad = corners(*d.object, box);
            engine::ScreenRect r = around(quad);
            if (d.clip) {
                r = r.intersect(*d.clip);
                if (r.right - r.left < 1 || r.bottom - r.top < 1) continue;  // scrolled out of its list
                quad = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
            }
            bool covered = false;
            for (std::size_t j = i + 1; j < items.size() && !covered; ++j)
                covered = items[j].kind == engine::DrawItem::Kind::Picture && items[j].color.a > 0.99f &&
                          holds(pictureRect(items[j]), r, 0);
            if (!covered) found.push_back({d.name, d.object, r, quad});
        }
        return found;
    }

    // Where a picture lies on the screen; none: the whole screen.
    engine::ScreenRect frameOf(const engine::Sprite* panel) {
        if (!panel) return {0, 0, static_cast<float>(kPhoneWidth), static_cast<float>(kPhoneHeight)};
        const Vec2 half{panel->size.x / 2, panel->size.y / 2};
        return around(corners(panel->gameObject(), {-half.x, -half.y, half.x, half.y}));
    }

    void check(const std::string& view, engine::GameObject& root, const engine::Sprite* panel) {
        ++views;
        const auto found = texts(root);
        const engine::ScreenRect frame = frameOf(panel);
        const engine::ScreenRect screen{0, 0, static_cast<float>(kPhoneWidth), static_cast<float>(kPhoneHeight)};
        EXPECT_TRUE(holds(screen, frame.intersect(screen))) << view << ": the panel leaves the screen";
        for (const auto& t : found) {
            seen.insert(t.object->name);
            // A caption on its own picture, or on a button's, stays on it.
            const engine::GameObject* bearer = t.object->getComponent<engine::Sprite>() ? t.object : t.object->parent();
            if (bearer && bearer->getComponent<engine::Sprite>() &&
                (bearer == t.object || bearer->getComponent<engine::Interactable>()) &&
                bearer->transform().localRotation == 0) {
                EXPECT_TRUE(holds(frameOf(bearer->getComponent<engine::Sprite>()), t.rect))
                    << view << " at " << GetParam() << " %: \"" << t.text << "\" (" << t.object->name
                    << ") leaves its button " << bearer->name;
            }
            EXPECT_TRUE(holds(frame, t.rect))
                << view << " at " << GetParam() << " %: \"" << t.text << "\" (" << t.object->name
                << ") leaves its panel: " << t.rect.left << "," << t.rect.top << " to " << t.rect.right << ","
                << t.rect.bottom << " in " << frame.left << "," << frame.top << " to " << frame.right << ","
                << frame.bottom;
        }
        for (std::size_t i = 0; i < found.size(); ++i)
            for (std::size_t j = i + 1; j < found.size(); ++j) {
                EXPECT_FALSE(overlap(found[i].quad, found[j].quad))
                    << view << " at " << GetParam() << " %: \"" << found[i].text << "\" (" << found[i].object->name
                    << ") and \"" << found[j].text << "\" (" << found[j].object->name << ") overlap";
            }
    }
    // A dialog's panel, or the form's own; a full-screen overlay keeps to the screen. The
    // buttons of a wait sit on the dim backdrop under its panel: they keep to the screen too.
    static const engine::Sprite* panelOf(const std::string& view, engine::GameObject& o) {
        if (view == "dialogLoading" || view == "ConnectionFailed") return nullptr;
        auto* panel = o.findChild("Panel");
        return (panel ? panel : &o)->getComponent<engine::Sprite>();
    }
    const testsupport::DialogWalk::Visit visit = [this](const std::string& view, engine::GameObject& root) {
        check(view, root, panelOf(view, root));
    };
};

}  // namespace

TEST_P(TextSizeWalk, EveryDialogKeepsItsTextsInsideAndApart) {
    launchAt(true);
    walkDialogs(visit);
    walkOverlays(visit);
    // A message of two lines at 100 %: the toast grows for the lines it takes at a larger size.
    auto* toast = &find("ToastMessage");
    toast->getComponent<ToastMessage>()->show("No connection: your spin is kept and tries again.", ToastTone::Bad);
    run(0.5);
    check("the toast", *toast, toast->getComponent<engine::Sprite>());
    // The level-up ribbon, at the longest level's words.
    engine::GameObject& levelUp = find("DialogLevelUp");
    levelUp.findChild("lblLevelUp")->getComponent<engine::Label>()->text = "Level 30!";
    levelUp.setActive(true);
    run(0.6);
    check("DialogLevelUp", levelUp, levelUp.findChild("Ribbon")->getComponent<engine::Sprite>());
    levelUp.setActive(false);
    EXPECT_GE(views, 20);
    for (const char* name : {"lblTitle", "lblTextSize", "lblCaption", "lblHelp1", "lblCarName", "msg", "lblLevelUp"})
        EXPECT_TRUE(seen.count(name)) << name << " was never checked";
}

TEST_P(TextSizeWalk, TheLoginFormsKeepTheirTextsInsideAndApart) {
    launchAt(false);
    walkLoginForms(visit);
    check("the logo", find("Title"), nullptr);
    for (const char* name : {"lblFormTitle", "lblCaption"})
        EXPECT_TRUE(seen.count(name)) << name << " was never checked";
}

TEST_P(TextSizeWalk, TheTutorialsBubbleHoldsItsText) {
    launchAt(true, 3);
    engine::GameObject& bubble = find("chatBubble");
    check("the tutorial", bubble, bubble.getComponent<engine::Sprite>());
    EXPECT_TRUE(seen.count("chatText"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextSizeWalk, ::testing::Values(100, 150),
                         [](const auto& p) { return "At" + std::to_string(p.param); });

namespace {
class TextSizeSetting : public testsupport::DialogWalk {};
}  // namespace

// The slider changes every text at once, is kept, and holds after a restart.
// The board's own numbers: the counters' in their pills and off their icons, the road's rate off its coin,
// the cars' levels inside their badges (a badge is a picture of its own size).
TEST_P(TextSizeWalk, TheBoardsNumbersKeepToTheirPicturesAndOffTheirIcons) {
    // Two-figure levels on the board, and four more driving for a rate in thousands.
    launch(true, DialogTutorial::kFinished, [] {
        TextSize::set(GetParam());
        auto record = std::make_shared<PlayerData>();
        record->highestCarUnlocked = 12;
        record->listCarInSlotID = {12, 11, 12, 11, 12, 11, 0, 0, 0, 0};
        record->listCarOnRoadSlotNumber = {0, 1, 2, 3};
        SaveData::SaveIntoJson(record);
        SaveData::flush();
    });
    run(3.5);
    const auto found = texts(find("Scene"));
    auto textOf = [&](const std::string& name) -> const ShownText* {
        for (const auto& t : found)
            if (t.object->name == name) return &t;
        return nullptr;
    };
    auto pictureOf = [&](engine::GameObject& o) { return frameOf(o.getComponent<engine::Sprite>()); };
    auto apart = [](const engine::ScreenRect& a, const engine::ScreenRect& b) {
        return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    };
    for (const auto& [pill, number, icon] : {std::tuple{"GoldPill", "lblTotalGold", "icon_coin"},
                                             std::tuple{"DEderPill", "lblTotalDEder", "icon_diamond"}}) {
        engine::GameObject& p = find(pill);
        const ShownText* t = textOf(number);
        ASSERT_TRUE(t) << number;
        ASSERT_TRUE(p.getComponent<engine::Sprite>()) << pill;
        EXPECT_TRUE(holds(pictureOf(p), t->rect)) << number << " leaves its pill at " << GetParam() << " %";
        EXPECT_TRUE(apart(t->rect, pictureOf(*named(p, icon))))
            << number << " lies on its icon at " << GetParam() << " %";
    }
    const ShownText* rate = textOf("lblTotalGoldPerSec");
    ASSERT_TRUE(rate);
    EXPECT_TRUE(apart(rate->rect, pictureOf(*named(*find("lblTotalGoldPerSec").parent(), "icon_coin"))))
        << "the road's rate lies on its coin at " << GetParam() << " %";
    int badges = 0;
    for (const auto& t : found)
        if (t.object->name == "lvlCarLevel") {
            ++badges;
            EXPECT_TRUE(holds(pictureOf(*t.object->parent()), t.rect))
                << "a level leaves its badge at " << GetParam() << " %";
        }
    EXPECT_GE(badges, 2);
}

TEST_F(TextSizeSetting, TheSliderScalesTextsLiveAndIsKept) {
    launch(true);
    engine::GameObject& dialog = find("DialogSettings");
    UIScaleAnimation::openDialog(&dialog);
    run(0.6);
    auto& panel = *dialog.findChild("Panel")->getComponent<engine::Sprite>();
    const float before = panel.size.y;
    auto* title = dialog.findChild("Header/lblTitle")->getComponent<engine::Label>();
    const auto titleBefore = engine::labelRect(*title);
    auto steps = parseScript("slide sliderTextSize 1; wait 0.2");
    ASSERT_TRUE(steps);
    EXPECT_TRUE(runScript(*app, *steps, {}, 0.05f).empty());
    EXPECT_EQ(150, TextSize::percent());
    EXPECT_FLOAT_EQ(1.5f, engine::TextScale::factor());
    EXPECT_EQ("150 %", dialog.findChild("lblTextSize")->getComponent<engine::Label>()->text);
    EXPECT_GT(panel.size.y, before) << "the dialog grew for its larger texts";
    EXPECT_NEAR(engine::labelRect(*title).height(), titleBefore.height() * 1.5f, titleBefore.height() * 0.1f);
    // A step in between: the slider lands on its step.
    steps = parseScript("slide sliderTextSize 0.43; wait 0.2");
    EXPECT_TRUE(runScript(*app, *steps, {}, 0.05f).empty());
    EXPECT_EQ(120, TextSize::percent());
    EXPECT_FLOAT_EQ(0.4f, dialog.findChild("sliderTextSize")->getComponent<engine::Slider>()->value);
    // Back to 100 %: every object is as the installer made it.
    steps = parseScript("slide sliderTextSize 0; wait 0.2");
    EXPECT_TRUE(runScript(*app, *steps, {}, 0.05f).empty());
    EXPECT_FLOAT_EQ(before, panel.size.y);
    steps = parseScript("slide sliderTextSize 1; wait 1.5");  // the store writes at most once a second
    EXPECT_TRUE(runScript(*app, *steps, {}, 0.05f).empty());
    launch(true);
    EXPECT_FLOAT_EQ(1.5f, engine::TextScale::factor()) << "the size holds after a restart";
}

TEST(TextSizeScript, SlideTakesASliderAndAFraction) {
    for (const char* bad :
         {"slide sliderTextSize", "slide sliderTextSize 1.5", "slide sliderTextSize x", "slide a b c"}) {
        std::string error;
        EXPECT_FALSE(parseScript(bad, &error)) << bad;
        EXPECT_NE(std::string::npos, error.find("slide takes")) << bad;
    }
    auto steps = parseScript("slide sliderMusic 0.25");
    ASSERT_TRUE(steps);
    EXPECT_EQ(ScriptStep::Kind::Slide, (*steps)[0].kind);
    EXPECT_FLOAT_EQ(0.25f, (*steps)[0].fraction);
}
