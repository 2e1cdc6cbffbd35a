// The layout that keeps grown texts inside their panel, on small panels made
// here and measured with the built-in estimate (no fonts).
#include "engine/ui/text_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/class_level_state.h"
#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"

using namespace engine;

namespace {

// A 450 × 800 screen showing 9 × 16 units; a dialog at the origin with its panel.
class TextFitTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
    GameObject* dialog = nullptr;
    Sprite* panel = nullptr;

    void SetUp() override {
        ClassLevelState::resetAll();
        auto& cam = world.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.addComponent<Camera>().orthographicSize = 8;
    }
    void TearDown() override { ClassLevelState::resetAll(); }

    // A dialog `size` big; `fill` puts its content in it.
    void make(Vec2 size, const std::function<void(GameObject&)>& fill) {
        world.build([&] {
            dialog = &world.createObject("Dialog");
            auto& p = dialog->addChild("Panel");
            panel = &p.addComponent<Sprite>();
            panel->size = size;
            fill(*dialog);
            dialog->addComponent<TextFit>().frame = panel;
        });
        world.frame(1.0f / 60);
    }
    static Label& label(GameObject& parent, const std::string& name, Vec2 at, const std::string& text,
                        TextAlign align = TextAlign::Center, float size = 20) {
        auto& o = parent.addChild(name);
        o.transform().localPosition = {at.x, at.y, 0};
        auto& l = o.addComponent<Label>();
        l.text = text;
        l.fontSize = size;
        l.alignment = align;
        return l;
    }
    static GameObject& box(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
        auto& o = parent.addChild(name);
        o.transform().localPosition = {at.x, at.y, 0};
        o.addComponent<Sprite>().size = size;
        return o;
    }
    void at(float factor) {
        TextScale::set(factor);
        world.frame(1.0f / 60);
    }
    // A label's text in world units.
    static LocalRect placed(const Label& l) {
        const LocalRect r = labelRect(l);
        const Vec3 p = l.gameObject().transform().position();
        return {r.left + p.x, r.bottom + p.y, r.right + p.x, r.top + p.y};
    }
    static bool apart(const LocalRect& a, const LocalRect& b) {
        return a.right <= b.left + 1e-3f || b.right <= a.left + 1e-3f || a.top <= b.bottom + 1e-3f ||
               b.top <= a.bottom + 1e-3f;
    }
    LocalRect panelRect() const {
        const Vec3 p = panel->gameObject().transform().position();
        return {p.x - panel->size.x / 2, p.y - panel->size.y / 2, p.x + panel->size.x / 2, p.y + panel->size.y / 2};
    }
    static bool within(const LocalRect& outer, const LocalRect& r) {
        return r.left >= outer.left - 1e-3f && r.right <= outer.right + 1e-3f && r.bottom >= outer.bottom - 1e-3f &&
               r.top <= outer.top + 1e-3f;
    }
    // Every pair of the labels apart, and all inside the panel.
    void expectClear(const std::vector<Label*>& labels) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(within(panelRect(), placed(*labels[i]))) << labels[i]->text << " leaves the panel";
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_TRUE(apart(placed(*labels[i]), placed(*labels[j])))
                    << labels[i]->text << " and " << labels[j]->text << " overlap";
        }
    }
};

}  // namespace

// Rows of a form: a caption beside a switch, a note under it, a wide button at the bottom.
TEST_F(TextFitTest, GrownTextsWrapBesideTheirNeighboursPushWhatIsBelowAndTheDialogGrows) {
    Label *caption = nullptr, *note = nullptr, *button = nullptr, *title = nullptr;
    GameObject* sw = nullptr;
    make({7, 6}, [&](GameObject& d) {
        title = &label(d, "lblTitle", {0, 2.5f}, "SETTINGS", TextAlign::Center, 26);
        caption = &label(d, "lblCaption", {-3.2f, 1.2f}, "Reduce the motion", TextAlign::Left, 22);
        sw = &box(d, "Switch", {2.7f, 1.2f}, {1.2f, 0.6f});
        note = &label(d, "lblNote", {-3.2f, 0.4f}, "Fades in place of bounces and spins", TextAlign::Left, 15);
        auto& b = box(d, "btnOk", {0, -2.0f}, {6, 0.9f});
        button = &label(b, "lblCaption", {0, 0}, "A RATHER LONG CAPTION", TextAlign::Center, 20);
    });
    const float panelHeight = panel->size.y,
                buttonHeight = sw->parent()->findChild("btnOk")->getComponent<Sprite>()->size.y;
    const Vec3 switchAt = sw->transform().localPosition;
    const std::vector<Label*> all{title, caption, note, button};
    expectClear(all);

    at(1.5f);
    expectClear(all);
    EXPECT_GT(caption->wrapWidth, 0) << "the caption wraps before the switch";
    EXPECT_LE(placed(*caption).right, sw->transform().position().x - 0.6f + 1e-3f);
    EXPECT_GT(panel->size.y, panelHeight) << "the panel grows with its content";
    EXPECT_NEAR(sw->transform().localPosition.x, switchAt.x, 1e-6f) << "nothing moves sideways";

    at(1);  // every object as it was made
    EXPECT_FLOAT_EQ(panel->size.y, panelHeight);
    EXPECT_FLOAT_EQ(caption->wrapWidth, 0);
    EXPECT_FLOAT_EQ(sw->parent()->findChild("btnOk")->getComponent<Sprite>()->size.y, buttonHeight);
    EXPECT_FLOAT_EQ(sw->transform().localPosition.y, switchAt.y);
    EXPECT_FLOAT_EQ(caption->fontSize, 22);
}

// A list row: a name that may be cut short beside an amount that grows to its left.
TEST_F(TextFitTest, ANameThatMayBeCutYieldsToTheAmountBesideIt) {
    Label *name = nullptr, *amount = nullptr;
    make({8, 3}, [&](GameObject& d) {
        name = &label(d, "lblName", {-2.55f, 0}, "Drift King of the Dunes", TextAlign::Left, 18);
        name->maxWidth = 3.7f;
        amount = &label(d, "lblAmount", {3.45f, 0}, "922.5524", TextAlign::Right, 18);
    });
    expectClear({name, amount});
    at(1.5f);
    expectClear({name, amount});
    EXPECT_LT(name->maxWidth, 3.7f);
}

// One long word in a small button: it shrinks to the room it has, never below its size at 100 %.
TEST_F(TextFitTest, AWordLongerThanItsRoomShrinksNoSmallerThanAt100) {
    Label *word = nullptr, *huge = nullptr;
    make({8, 4}, [&](GameObject& d) {
        word = &label(box(d, "btnA", {-2, 0}, {3, 0.9f}), "lblCaption", {0, 0}, "COMMUNITY", TextAlign::Center, 20);
        huge = &label(box(d, "btnB", {2, 0}, {2, 0.9f}), "lblCaption", {0, 0}, "SUPERCALIFRAGILISTIC",
                      TextAlign::Center, 20);
    });
    at(1.5f);
    EXPECT_LT(word->fontSize * TextScale::factor(), 30.0f);
    EXPECT_LE(placed(*word).width(), 3 - 0.3f + 1e-3f);
    EXPECT_FLOAT_EQ(huge->fontSize * TextScale::factor(), 20.0f) << "as at 100 %, no smaller";
}

// A panel that would grow past the screen holds its texts back instead.
TEST_F(TextFitTest, APanelKeepsToTheScreenByHoldingItsTextsBack) {
    std::vector<Label*> lines;
    make({8, 15}, [&](GameObject& d) {
        for (int i = 0; i < 12; ++i)
            lines.push_back(&label(d, "lblLine" + std::to_string(i), {0, 6.6f - 1.2f * static_cast<float>(i)},
                                   "Drag a car onto another of the same level to merge them", TextAlign::Center, 18));
        for (auto* l : lines) l->wrapWidth = 7;
    });
    at(1.5f);
    expectClear(lines);
    EXPECT_LE(panel->size.y, 16 - 0.8f + 1e-3f);
    const float effective = dialog->getComponent<TextFit>()->effectiveFactor();
    EXPECT_LT(effective, 1.5f);
    EXPECT_GT(effective, 1.0f);
    EXPECT_NEAR(lines[0]->fontSize * TextScale::factor(), 18 * effective, 0.01f);
}

// A text that changes while shown is laid out again at the next frame.
TEST_F(TextFitTest, ATextChangedWhileShownIsLaidOutAgain) {
    Label *message = nullptr, *below = nullptr;
    make({7, 5}, [&](GameObject& d) {
        message = &label(d, "lblMessage", {0, 1}, "", TextAlign::Center, 18);
        message->wrapWidth = 6.5f;
        below = &label(d, "lblBelow", {0, -0.5f}, "BELOW", TextAlign::Center, 18);
    });
    at(1.5f);
    message->text = "Your game could not be saved to the server. Log out again to leave without saving.";
    world.frame(1.0f / 60);
    expectClear({message, below});
}
