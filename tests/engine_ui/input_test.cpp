/*
 * Drives simulated pointer, wheel-free touch and keyboard input through a small world and checks
 * which widget reacts, in what order and with what final state. The fixture ties a hand-driven
 * clock, a world with a tagged camera and an input object together. A test builds widgets, feeds
 * positions converted from world units to pixels, and then runs a frame before it looks at the
 * outcome. Handlers append to local lists or counters, so a missing, extra or misordered event
 * shows up as a wrong total or sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/drag_drop.h"
#include "engine/ui/input.h"
#include "engine/ui/modal.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_input.h"

using namespace engine;

// A 450 × 800 screen showing 9 × 16 world units: 50 pixels per unit, origin in the middle.
class InputTest : public ::testing::Test {
protected:
    // Declaration order matters: the world is constructed from the clock and the input from the
    // world, so the clock has to come first and is destroyed after both.
    ManualClock clock;
    World world{clock};
    Input input{world};
    MemoryClipboard clipboard;

    // The orthographic size is half the visible height, so 8 gives the 16 units that px() relies
    // on. Changing it without changing px() would make presses land beside their targets.
    void SetUp() override {
        auto& cam = world.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.addComponent<Camera>().orthographicSize = 8;
        input.clipboard = &clipboard;
    }
    // World y grows upwards and screen y downwards, hence the minus. For example, px(2, -3) is 225
    // + 100 = 325 across and 400 + 150 = 550 down.
    static Vec2 px(float x, float y) { return {225 + x * 50, 400 - y * 50}; }

    // Creates a root object with a sprite of the given size and the widget W on top of it. The
    // optional bind runs inside the build callback, for fields that must be set before the widget
    // wakes; handlers may also be added to the returned reference later.
    template <class W>
    W& widget(const std::string& name, Vec2 pos, Vec2 size, const std::function<void(W&)>& bind = {}) {
        W* w = nullptr;
        world.build([&] {  // bound before it wakes, as a scene does
            auto& o = world.createObject(name);
            o.transform().localPosition = {pos.x, pos.y, 0};
            auto& s = o.addComponent<Sprite>();
            s.size = size;
            w = &o.addComponent<W>();
            if (bind) bind(*w);
        });
        return *w;
    }
    // Press and release both come before the one frame, so no frame runs with the button held.
    // Tests that look at the held state call pointerDown and world.frame themselves.
    void click(Vec2 p) {
        input.pointerDown(p);
        input.pointerUp(p);
        world.frame(0.016f);
    }
};

// The lower button spans x -2 to 2 and the upper one x 0 to 2. The point at x 1 is inside both and
// must go to the later object alone, while x -1.5 is inside the lower one only.
TEST_F(InputTest, ClickReachesOnlyTheTopmostWidget) {
    std::vector<std::string> got;
    auto& below = widget<Button>("below", {0, 0}, {4, 4});
    auto& above = widget<Button>("above", {1, 0}, {2, 2});
    below.onClick.push_back([&] { got.push_back("below"); });
    above.onClick.push_back([&] { got.push_back("above"); });
    click(px(1, 0));
    click(px(-1.5f, 0));
    EXPECT_EQ(got, (std::vector<std::string>{"above", "below"}));

    // A higher drawing layer wins over tree order.
    below.gameObject().layer = 5;
    click(px(1, 0));
    EXPECT_EQ(got.back(), "below");
}

TEST_F(InputTest, BlockersAndDisabledWidgetsSwallowThePointer) {
    int clicks = 0;
    auto& button = widget<Button>("button", {0, 0}, {2, 2});
    button.onClick.push_back([&] { ++clicks; });
    auto& panel = world.createObject("panel");
    auto& s = panel.addComponent<Sprite>();
    s.size = {3, 3};
    // The panel has no widget; this flag alone makes its picture stop the press. It was created
    // after the button, so it lies above it.
    s.raycastTarget = true;
    click(px(0, 0));
    EXPECT_EQ(clicks, 0);
    panel.setActive(false);
    click(px(0, 0));
    EXPECT_EQ(clicks, 1);

    // The cover reaches 0.5 from the centre and the button 1. A press at 0 hits the disabled cover
    // and must not fall through, while 0.8 misses the cover and still hits the button.
    auto& cover = widget<Button>("cover", {0, 0}, {1, 1});
    cover.interactable = false;
    click(px(0, 0));
    EXPECT_EQ(clicks, 1);
    click(px(0.8f, 0));  // outside the cover
    EXPECT_EQ(clicks, 2);

    // A text widget drawn above a blocker by its label's order gets the press.
    cover.gameObject().setActive(false);
    panel.setActive(true);
    s.sortingOrder = 5;
    auto& caption = world.createObject("caption");
    caption.addComponent<Label>().sortingOrder = 6;
    auto& tap = caption.addComponent<Button>();
    // There is no sprite on this object to give a size, so the hit area is set by hand.
    tap.hitSize = {3, 3};
    // Adding 10 instead of 1 tells the receivers apart: 2 becomes 12 if the caption alone is
    // pressed, and 13 if the button below were clicked as well.
    tap.onClick.push_back([&] { clicks += 10; });
    click(px(0, 0));
    EXPECT_EQ(clicks, 12);
}

TEST_F(InputTest, ScaledRotatedAndZeroScaleRectangles) {
    int clicks = 0;
    auto& b = widget<Button>("b", {0, 0}, {2, 1});
    b.onClick.push_back([&] { ++clicks; });
    b.transform().localRotation = 90;  // now 1 wide and 2 tall
    // Unrotated, the button would reach 1 sideways and 0.5 upwards, so the first point would miss
    // and the second would hit. The count alone cannot tell those two outcomes apart, only that
    // exactly one of the points lands.
    click(px(0, 0.9f));
    click(px(0.9f, 0));
    EXPECT_EQ(clicks, 1);
    b.transform().localScale = {0, 0, 0};  // a closed dialog catches nothing
    click(px(0, 0));
    EXPECT_EQ(clicks, 1);
}

// The release must undo the press tint without blindly writing back the colour from before the
// press. The first round ends in the original white; the second changes the colour while held, and
// that newer value has to survive.
TEST_F(InputTest, PressedButtonDarkensAndKeepsAColourSetMeanwhile) {
    auto& b = widget<Button>("b", {0, 0}, {1, 1});
    auto* sprite = b.gameObject().getComponent<Sprite>();
    input.pointerDown(px(0, 0));
    world.frame(0.016f);
    EXPECT_LT(sprite->color.r, 1);
    input.pointerUp(px(0, 0));
    world.frame(0.016f);
    EXPECT_EQ(sprite->color, (Color{1, 1, 1, 1}));
    input.pointerDown(px(0, 0));
    world.frame(0.016f);
    sprite->color = {0.5f, 0.5f, 0.5f, 1};  // greyed out while held
    input.pointerUp(px(0, 0));
    world.frame(0.016f);
    EXPECT_EQ(sprite->color, (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(InputTest, ReleaseElsewhereIsNoClick) {
    int clicks = 0;
    auto& b = widget<Button>("b", {0, 0}, {1, 1});
    b.onClick.push_back([&] { ++clicks; });
    input.pointerDown(px(0, 0));
    input.pointerUp(px(3, 3));
    world.frame(0.016f);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(world.screen().pointerDown);
    EXPECT_FLOAT_EQ(world.screen().pointer.x, px(3, 3).x);
}

TEST_F(InputTest, DragGivesPressStartMovesAndEndInOrderAndNoClick) {
    auto& item = widget<DragDropItem>("car", {0, 0}, {1, 1});
    item.cloneOnDrag = true;
    std::vector<std::string> events;
    // The handler has to outlive this statement although the object returned by subscribe is a
    // temporary, so release() is called on it.
    item.onPress.subscribe([&](const PointerEvent&) { events.push_back("press"); }).release();
    item.onClick.subscribe([&](const PointerEvent&) { events.push_back("click"); }).release();
    item.onDragStart.subscribe([&](const PointerEvent&) { events.push_back("start"); }).release();
    item.onDrag.subscribe([&](const PointerEvent&) { events.push_back("drag"); }).release();
    item.onDragEnd
        .subscribe([&](const PointerEvent& e) {
            events.push_back("end");
            EXPECT_NEAR(e.world.x, 2, 1e-4f);
        })
        .release();
    input.pointerDown(px(0.1f, 0));
    // The move is 0.02 units, which is one pixel on this screen. The next one is 45 pixels from
    // the press and starts the drag.
    input.pointerMove(px(0.12f, 0));  // under the threshold: still a press
    input.pointerMove(px(1, 0));
    input.pointerMove(px(2, 0));
    world.frame(0.016f);
    ASSERT_NE(item.dragCopy(), nullptr);
    // The copy keeps the grip: the pointer held the car 0.1 right of its centre.
    EXPECT_NEAR(item.dragCopy()->transform().position().x, 1.9f, 1e-4f);
    EXPECT_EQ(item.dragCopy()->layer, DragDropItem::kDragLayer);
    // With cloneOnDrag it is the copy that travels; the item itself stays where it was.
    EXPECT_EQ(item.transform().position().x, 0);
    input.pointerUp(px(2, 0));
    world.frame(0.016f);
    EXPECT_EQ(events, (std::vector<std::string>{"press", "start", "drag", "end"}));
    EXPECT_EQ(item.dragCopy(), nullptr);
    EXPECT_EQ(world.find("car (drag)"), nullptr);
}

TEST_F(InputTest, ACopyBuilderMakesTheDragCopyAndHidingTheHandleEndsTheDrag) {
    auto& item = widget<DragDropItem>("car", {1, 1}, {1, 1});
    int built = 0;
    // The builder sets neither layer nor position. The checks below show that the drag supplies
    // both: the copy is moved to the drag layer and, as the press was at the item's centre, sits
    // exactly under the pointer.
    item.copyBuilder = [&](World& w, GameObject* parent) -> GameObject& {
        ++built;
        return w.createObject("own copy", parent);
    };
    input.pointerDown(px(1, 1));
    input.pointerMove(px(2, 1));
    world.frame(0.016f);
    ASSERT_NE(item.dragCopy(), nullptr);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(item.dragCopy()->name, "own copy");
    EXPECT_EQ(item.dragCopy()->layer, DragDropItem::kDragLayer);
    EXPECT_NEAR(item.dragCopy()->transform().position().x, 2, 1e-4f);
    EXPECT_NEAR(item.dragCopy()->transform().position().y, 1, 1e-4f);
    item.gameObject().setActive(false);  // mid-drag: no drag end will come
    world.frame(0.016f);
    EXPECT_FALSE(item.dragging());
    EXPECT_EQ(world.find("own copy"), nullptr);
    // The pointer is still down when the item vanishes, so the release must also clear the press
    // held by the input.
    input.pointerUp(px(2, 1));
    world.frame(0.016f);
    EXPECT_FALSE(input.pressing());
}

// The press refers to an object that is gone by the time the pointer moves and lifts. Neither
// event may reach it, so its end handler stays silent, and the input must not remain stuck in a
// press.
TEST_F(InputTest, WidgetDestroyedWhilePressedIsForgotten) {
    auto& item = widget<DragDropItem>("car", {0, 0}, {1, 1});
    int ends = 0;
    item.onDragEnd.subscribe([&](const PointerEvent&) { ++ends; }).release();
    input.pointerDown(px(0, 0));
    world.frame(0.016f);
    world.destroy(item.gameObject());
    world.frame(0.016f);
    input.pointerMove(px(2, 0));
    input.pointerUp(px(2, 0));
    world.frame(0.016f);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(input.pressing());
}

TEST_F(InputTest, TextFieldTakesTypingPastePasswordsAndLosesFocus) {
    auto& shown = world.createObject("shown").addComponent<Label>();
    auto& field = widget<TextInput>("field", {0, 0}, {4, 1}, [&](TextInput& f) {
        f.textLabel = &shown;
        f.placeholder = "E-mail";
        f.inputType = TextInput::InputType::Password;
        f.characterLimit = 5;
    });
    world.frame(0.016f);
    EXPECT_EQ(shown.text, "E-mail");

    input.typeText("ignored");  // nothing focused yet
    click(px(0, 0));
    EXPECT_TRUE(field.focused());
    input.typeText("hé");
    clipboard.setText("llo\nworld");
    input.keyPress(Key::Paste);
    world.frame(0.016f);
    // The text is five characters but six bytes, as é takes two in UTF-8. A limit counted in bytes
    // would have stopped at "héll".
    EXPECT_EQ(field.text, "héllo");  // the limit cuts whole characters
    input.keyPress(Key::Left);
    // The caret stood after the fifth character and Left put it after the fourth, so Backspace
    // removes the second l and leaves the caret after three characters. That is where the bar
    // appears among the bullets below.
    input.keyPress(Key::Backspace);
    world.frame(0.016f);
    EXPECT_EQ(field.text, "hélo");
    EXPECT_EQ(shown.text, "\u2022\u2022\u2022|\u2022");
    click(px(3.5f, 6));  // elsewhere
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(shown.text, "\u2022\u2022\u2022\u2022");
}

TEST_F(InputTest, DecimalFieldTakesDigitsAndOnePointWhateverIsTyped) {
    struct Case {
        const char* typed;  // pieces separated by '|', each typed as the phone sends it
        const char* text;
    };
    const Case cases[] = {
        {"12.5", "12.5"},       {"é✓3", "3"},  // letters and symbols from a letter keyboard are dropped
        {"1,25", "1.25"},                      // a decimal keyboard's comma is the point
        {"1.2|.5|,7", "1.257"},                // a second point, in any later piece, is dropped
        {"-1e5 ", "15"},                       // no sign, exponent or space either
        {"7\n|8", "78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto& field = widget<TextInput>("amount", {0, 0}, {4, 1},
                                        [](TextInput& f) { f.inputType = TextInput::InputType::Decimal; });
        const std::string typed = c.typed;
        // Splits at each bar and inserts the pieces one by one. For "1.2|.5|,7", nine characters
        // long, the pieces start at 0, 4 and 7; the last finds no bar, ends at 9 and sets from to
        // 10, which ends the loop.
        for (std::size_t from = 0; from <= typed.size();) {
            const std::size_t bar = std::min(typed.find('|', from), typed.size());
            field.insert(typed.substr(from, bar - from));
            from = bar + 1;
        }
        EXPECT_EQ(field.text, c.text);
        // The field may already hold a point from the case before this call. It must not count
        // against the new text, because setText replaces the content instead of adding to it.
        field.setText("4,5x");
        EXPECT_EQ(field.text, "4.5");  // the page's whole text goes through the same rule
        world.destroy(field.gameObject());
        world.frame(0.016f);
    }
}

TEST_F(InputTest, ToggleFlipsAndReportsChanges) {
    auto& check = world.createObject("check");
    // The checkmark is bound before the toggle wakes, so an unchecked toggle hides it without any
    // click.
    auto& toggle = widget<Toggle>("toggle", {0, 0}, {1, 1}, [&](Toggle& t) { t.checkmark = &check; });
    std::vector<bool> values;
    toggle.onValueChanged.subscribe([&](bool v) { values.push_back(v); }).release();
    world.frame(0.016f);
    EXPECT_FALSE(check.activeSelf());
    click(px(0, 0));
    click(px(0, 0));
    toggle.set(false);  // no change, no event
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

TEST_F(InputTest, PointerRayStartsAtTheCameraThroughThePointer) {
    // The camera is the first root because SetUp creates it before anything else. Its z of -10
    // must come back as the ray's origin.
    world.roots()[0]->transform().localPosition = {0, 0, -10};
    input.pointerMove(px(2, -3));
    world.frame(0.016f);
    const Ray r = pointerRay(world);
    // With an orthographic camera the pointer shifts the ray's origin and leaves its direction
    // straight ahead, instead of fanning out from one point.
    EXPECT_NEAR(r.origin.x, 2, 1e-4f);
    EXPECT_NEAR(r.origin.y, -3, 1e-4f);
    EXPECT_FLOAT_EQ(r.origin.z, -10);
    EXPECT_FLOAT_EQ(r.direction.z, 1);
}

TEST_F(InputTest, TheKeyboardAloneReachesAndPressesEveryControlInsideTheNewestModal) {
    std::vector<std::string> got;
    auto& beneath = widget<Button>("beneath", {0, 5}, {2, 1});
    beneath.onClick.push_back([&] { got.push_back("beneath"); });
    GameObject* panel = nullptr;
    Modal* modal = nullptr;
    world.build([&] {
        panel = &world.createObject("panel");
        modal = &panel->addComponent<Modal>();
    });
    auto& field = widget<TextInput>("field", {0, 2}, {4, 1});
    auto& ok = widget<Button>("ok", {0, 0}, {2, 1});
    auto& sw = widget<Toggle>("switch", {0, -2}, {2, 1});
    auto& volume = widget<Slider>("volume", {0, -4}, {4, 1});
    auto& close = widget<Button>("close", {3, 4}, {1, 1});
    // The widget helper creates root objects, so they are moved under the panel here, in the order
    // Tab is expected to visit them. The close button is highest on screen, at y 4, yet comes
    // last: the walk follows the tree and not the positions.
    for (auto* o : {&field.gameObject(), &ok.gameObject(), &sw.gameObject(), &volume.gameObject(), &close.gameObject()})
        o->setParent(panel);
    modal->cancel = &close;
    ok.onClick.push_back([&] { got.push_back("ok"); });
    close.onClick.push_back([&] { got.push_back("close"); });
    auto key = [&](Key k) {
        input.keyPress(k);
        world.frame(0.016f);
    };
    // Tab walks the modal's controls in order and wraps; the button beneath it is never reached.
    std::vector<std::string> order;
    // Six steps over five controls, so the last one shows the wrap back to the field. Later key
    // presses count on the focus being there.
    for (int i = 0; i < 6; ++i) {
        key(Key::Tab);
        order.push_back(input.focused()->gameObject().name);
        EXPECT_EQ(Interactable::keyboardFocus(world), input.focused());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"field", "ok", "switch", "volume", "close", "field"}));
    key(Key::Tab);
    key(Key::Enter);  // presses the button
    key(Key::Tab);
    key(Key::Enter);  // flips the switch
    EXPECT_TRUE(sw.isOn);
    key(Key::Tab);
    volume.set(0.5f, false);
    key(Key::Left);  // moves the slider a step
    // One key press is a step of 0.05: 0.5 goes to 0.45, and two presses to the right give 0.55.
    EXPECT_NEAR(volume.value, 0.45f, 1e-5f);
    key(Key::Right);
    key(Key::Right);
    EXPECT_NEAR(volume.value, 0.55f, 1e-5f);
    key(Key::Escape);  // the modal's close, wherever the focus is
    EXPECT_EQ(got, (std::vector<std::string>{"ok", "close"}));

    // A press of the pointer ends the keyboard's focus; without a modal, Escape presses nothing.
    click(px(0, 0));
    EXPECT_EQ(Interactable::keyboardFocus(world), nullptr);
    // Hiding the panel takes its modal out of play, so Tab can now reach the button that was shut
    // out before.
    panel->setActive(false);
    got.clear();
    key(Key::Escape);
    key(Key::Tab);
    EXPECT_EQ(input.focused(), &beneath);
    key(Key::Enter);
    EXPECT_EQ(got, (std::vector<std::string>{"beneath"}));
}
