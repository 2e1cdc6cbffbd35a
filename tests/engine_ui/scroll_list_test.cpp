#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/input.h"
#include "engine/ui/render.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/sprite.h"

using namespace engine;

namespace {

// A 450 × 800 screen at 50 pixels per unit. The list sits in the middle with a
// 4 × 6 viewport (screen x 125..325, y 250..550) and rows one unit tall, so
// six rows show at a time; each row is a button with a label.
class ScrollListTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;
    ManualClock clock;
    World world{clock};
    Input input{world};
    ScrollList* list = nullptr;
    std::vector<std::string> clicks;

    void SetUp() override {
        auto& cam = world.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.addComponent<Camera>().orthographicSize = 8;
    }
    static Vec2 px(float x, float y) { return {225 + x * 50, 400 - y * 50}; }
    // The screen point of the middle of the viewport's n-th row from the top.
    static Vec2 slot(int n) { return px(0, 2.5f - static_cast<float>(n)); }

    void makeList(int rows) {
        world.build([&] {
            auto& o = world.createObject("List");
            list = &o.addComponent<ScrollList>();
            list->viewportSize = {4, 6};
            list->rowHeight = 1;
            for (int i = 0; i < rows; ++i) {
                const std::string name = "Row" + std::to_string(i);
                auto& row = list->addRow(name);
                auto& s = row.addComponent<Sprite>();
                s.size = {3.8f, 0.9f};
                s.color = Color::hex(0x336699);
                row.addComponent<Button>().onClick.push_back([this, name] { clicks.push_back(name); });
                auto& text = row.addChild("Text");
                text.addComponent<Label>().text = name;
            }
        });
        world.frame(kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    void tap(Vec2 p) {
        input.pointerDown(p);
        frames(1);
        input.pointerUp(p);
        frames(1);
    }
    // Presses on `from`, moves to `to` in `steps` frames, holds still for
    // `hold` frames, then lifts. A hold of a few frames leaves no fling.
    void drag(Vec2 from, Vec2 to, int steps = 6, int hold = 6) {
        input.pointerDown(from);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            input.pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            frames(1);
        }
        frames(hold);
        input.pointerUp(to);
        frames(1);
    }
    std::vector<std::string> drawnRows() {
        std::vector<std::string> names;
        for (const auto& d : buildDrawList(world))
            if (d.kind == DrawItem::Kind::Picture && d.object->name.rfind("Row", 0) == 0)
                names.push_back(d.object->name);
        return names;
    }
};

TEST_F(ScrollListTest, DragMovesTheRowsWithThePointerAndStopsAtBothEnds) {
    makeList(20);  // 20 rows, six shown: the last row reaches the bottom at 14 units
    EXPECT_FLOAT_EQ(list->maxOffset(), 14);

    drag(slot(4), slot(1));  // three rows up: the row under the pointer stays under it
    EXPECT_NEAR(list->offset(), 3, 1e-4);
    EXPECT_EQ(list->firstVisibleRow(), 3u);
    EXPECT_FALSE(list->moving());

    // Far past the end, the pointer leaving the list on its way: it stops at
    // the last row, also while dragged.
    list->scrollToRow(10);
    input.pointerDown(px(0, -2.9f));
    frames(1);
    for (float y : {0.0f, 3.0f, 6.0f, 7.9f}) {
        input.pointerMove(px(0, y));
        frames(1);
    }
    EXPECT_FLOAT_EQ(list->offset(), 14);
    // Back down as soon as the pointer turns: nothing was stored past the end.
    input.pointerMove(px(0, 6.9f));
    frames(1);
    EXPECT_NEAR(list->offset(), 13, 1e-4);
    input.pointerUp(px(0, 6.9f));
    frames(10);
    drag(px(0, -2.9f), px(0, 7.9f));
    EXPECT_FLOAT_EQ(list->offset(), 14);
    EXPECT_FLOAT_EQ(list->fraction(), 1);

    drag(px(0, 2.9f), px(0, -7.9f));
    drag(px(0, 2.9f), px(0, -7.9f));
    EXPECT_FLOAT_EQ(list->offset(), 0);
    EXPECT_FLOAT_EQ(list->fraction(), 0);
}

TEST_F(ScrollListTest, AFlingCoastsSlowsAndStops) {
    makeList(200);
    drag(slot(5), slot(1), 4, 0);  // four rows in four frames, lifted while moving
    const float released = list->offset();
    EXPECT_NEAR(released, 4, 1e-4);
    EXPECT_TRUE(list->moving());
    frames(6);
    const float early = list->offset() - released;
    frames(6);
    const float later = list->offset() - released - early;
    EXPECT_GT(early, 0.5f);
    EXPECT_LT(later, early);  // slowing down
    frames(600);
    EXPECT_FALSE(list->moving());
    const float rest = list->offset();
    EXPECT_GT(rest, released + 5);
    EXPECT_LT(rest, released + 60);  // a little inertia, not a runaway
    frames(60);
    EXPECT_FLOAT_EQ(list->offset(), rest);

    // A fling into the end stops there.
    list->scrollToRow(190);
    drag(slot(5), slot(1), 4, 0);
    frames(600);
    EXPECT_FLOAT_EQ(list->offset(), list->maxOffset());
    EXPECT_FALSE(list->moving());

    // A finger on the list stops a fling; a pointer that rests before it lifts starts none.
    list->scrollToRow(0);
    drag(slot(5), slot(1), 4, 0);
    frames(3);
    input.pointerDown(slot(2));
    frames(2);
    EXPECT_FALSE(list->moving());
    const float held = list->offset();
    input.pointerUp(slot(2));
    frames(60);
    EXPECT_FLOAT_EQ(list->offset(), held);
}

TEST_F(ScrollListTest, TheWheelTurnsRowsOverTheListOnly) {
    makeList(20);
    input.wheel(slot(2), -2);  // towards the player: later rows come up
    frames(1);
    EXPECT_FLOAT_EQ(list->offset(), 2);
    input.wheel(px(0, 0), 0.5f);  // a smooth wheel's half notch, between rows
    frames(1);
    EXPECT_FLOAT_EQ(list->offset(), 1.5f);
    input.wheel(px(3, 0), -5);  // beside the list
    frames(1);
    EXPECT_FLOAT_EQ(list->offset(), 1.5f);
    input.wheel(slot(0), 10);
    input.wheel(slot(0), -100);
    frames(1);
    EXPECT_FLOAT_EQ(list->offset(), 14);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ScrollListTest, ATapClicksTheRowUnderItAndADragClicksNone) {
    makeList(20);
    tap(slot(2));
    list->scrollToRow(3);
    tap(slot(2));
    tap(px(0, 2.5f - 2.2f));  // a few pixels' wobble is still a tap
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row2", "Row5", "Row5"}));

    clicks.clear();
    auto& pressed = *world.find("Row6")->getComponent<Sprite>();
    const Color normal = pressed.color;
    input.pointerDown(slot(3));
    frames(1);
    EXPECT_NE(pressed.color, normal);  // the row shows its press...
    input.pointerMove(slot(2));
    frames(1);
    EXPECT_EQ(pressed.color, normal);  // ...and lets go of it once the drag scrolls
    input.pointerMove(slot(1));
    frames(6);
    input.pointerUp(slot(1));
    frames(1);
    drag(slot(1), slot(3), 1);  // one quick move, still no click
    EXPECT_TRUE(clicks.empty());
    EXPECT_NEAR(list->offset(), 3, 1e-4);

    // A row switched off takes no click, yet a drag over it still scrolls.
    world.find("Row4")->getComponent<Button>()->interactable = false;
    tap(slot(1));
    drag(slot(1), slot(0));
    EXPECT_TRUE(clicks.empty());
    EXPECT_NEAR(list->offset(), 4, 1e-4);
}

TEST_F(ScrollListTest, RowsOutsideTheViewportAreNeitherDrawnNorPressed) {
    makeList(20);
    list->scrollTo(0.25f);  // 3.5 units: row 3 half hidden at the top, row 9 half at the bottom
    frames(1);
    EXPECT_FLOAT_EQ(list->offset(), 3.5f);
    EXPECT_EQ(drawnRows(), (std::vector<std::string>{"Row3", "Row4", "Row5", "Row6", "Row7", "Row8", "Row9"}));
    const ScreenRect viewport{125, 250, 325, 550};
    for (const auto& d : buildDrawList(world)) {
        if (d.object->name == "List") continue;
        ASSERT_TRUE(d.clip) << d.object->name;
        EXPECT_NEAR(d.clip->left, viewport.left, 0.01f);
        EXPECT_NEAR(d.clip->top, viewport.top, 0.01f);
        EXPECT_NEAR(d.clip->right, viewport.right, 0.01f);
        EXPECT_NEAR(d.clip->bottom, viewport.bottom, 0.01f);
    }

    // Row 2 lies just above the viewport: a press there finds the row beneath
    // nothing, and a button behind the list at that spot still gets it.
    int behind = 0;
    world.build([&] {
        auto& o = world.createObject("Behind");
        o.transform().localPosition = {0, 3.5f, 0};
        o.layer = -1;
        o.addComponent<Sprite>().size = {4, 1};
        o.addComponent<Button>().onClick.push_back([&] { ++behind; });
    });
    tap(px(0, 3.2f));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(behind, 1);
    tap(px(0, 2.8f));  // the visible half of row 3
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row3"}));
}

TEST_F(ScrollListTest, TwoHundredRowsDrawOnlyTheVisibleOnes) {
    makeList(200);
    EXPECT_EQ(list->rowCount(), 200u);
    EXPECT_EQ(drawnRows(), (std::vector<std::string>{"Row0", "Row1", "Row2", "Row3", "Row4", "Row5"}));
    EXPECT_EQ(buildDrawList(world).size(), 12u);  // six pictures and six texts

    list->scrollToRow(150);
    EXPECT_EQ(drawnRows().front(), "Row150");
    tap(slot(0));
    list->scrollToRow(500);  // past the end: the last row at the bottom
    EXPECT_FLOAT_EQ(list->offset(), 194);
    EXPECT_EQ(drawnRows().back(), "Row199");
    list->scrollTo(0.5f);
    EXPECT_FLOAT_EQ(list->offset(), 97);
    tap(slot(0));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row150", "Row97"}));
}

TEST_F(ScrollListTest, HiddenAndRemovedRowsGiveUpTheirPlace) {
    makeList(10);
    list->scrollToRow(4);
    EXPECT_FLOAT_EQ(list->offset(), 4);
    world.find("Row1")->setActive(false);
    frames(1);  // the list follows its rows by itself
    EXPECT_EQ(list->rowCount(), 9u);
    EXPECT_FLOAT_EQ(list->offset(), 3);  // clamped to the shorter list
    tap(slot(0));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row4"}));  // row 4 is now the fourth

    list->clearRows();
    EXPECT_EQ(list->rowCount(), 0u);
    EXPECT_FLOAT_EQ(list->offset(), 0);
    frames(1);
    EXPECT_TRUE(drawnRows().empty());
    EXPECT_EQ(list->content().childCount(), 0u);
    // With nothing to scroll the wheel is left to whatever holds the list.
    input.wheel(slot(0), -1);
    frames(1);
    EXPECT_FLOAT_EQ(list->offset(), 0);
}

}  // namespace
