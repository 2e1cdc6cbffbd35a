/*
 * Drives a drag handle by calling its press, drag and click methods directly, without the input
 * system. A rig records each callback as a word, so a test can compare the whole order of events.
 * The handle builds a copy through dragVisual, places it from the pointer position held by the
 * world's screen, and gives it up when the drag ends or the object is hidden.
 */
#include "engine/ui/drag_handle.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/physics.h"

using namespace engine;

namespace {

// The callbacks capture this rig's address, so a rig must stay where it was built and must not be
// copied or moved.
struct DragRig {
    ManualClock clock;
    World world{clock};
    DragHandle* handle = nullptr;
    GameObject* layer = nullptr;
    std::vector<std::string> calls;

    DragRig() {
        world.build([&] {
            auto& cam = world.createObject("cam");
            cam.tag = "MainCamera";
            cam.addComponent<Camera>().orthographicSize = 8;
            layer = &world.createObject("layer");
            handle = &world.createObject("car").addComponent<DragHandle>();
        });
        handle->onPress.push_back([this](bool down) { calls.push_back(down ? "down" : "up"); });
        handle->onClick.push_back([this] { calls.push_back("click"); });
        handle->onDragStart.push_back([this] { calls.push_back("start"); });
        handle->onDragEnd.push_back([this] { calls.push_back("end"); });
        handle->dragParent = layer;
        handle->dragVisual = [](World& w, GameObject* parent) -> GameObject& { return w.createObject("copy", parent); };
    }
};

}  // namespace

TEST(DragHandle, ADragKeepsACopyUnderThePointerUntilItEnds) {
    DragRig rig;
    rig.world.screen().pointer = {225, 400};  // the middle: world (0, 0)
    rig.handle->press(true);
    rig.handle->beginDrag();
    ASSERT_NE(rig.handle->visual(), nullptr);
    EXPECT_EQ(rig.handle->visual()->parent(), rig.layer);
    // The camera's half height of 8 units over 800 pixels gives 50 pixels per unit: (450 - 225) /
    // 50 = 4.5 and (400 - 0) / 50 = 8.
    rig.world.screen().pointer = {450, 0};  // top right corner
    rig.handle->drag();
    EXPECT_NEAR(rig.handle->visual()->transform().position().x, 4.5f, 1e-4f);
    EXPECT_NEAR(rig.handle->visual()->transform().position().y, 8.0f, 1e-4f);
    rig.handle->endDrag();
    rig.handle->press(false);
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"down", "start", "end", "up"}));
    EXPECT_EQ(rig.handle->visual(), nullptr);
    // The handle forgets the copy at once, but the object itself is only required to be gone after
    // a frame; zero length keeps time still.
    rig.world.frame(0);
    EXPECT_EQ(rig.world.find("copy"), nullptr);
}

TEST(DragHandle, ANonInteractableHandleOnlyPressesAndClicks) {
    DragRig rig;
    rig.handle->interactable = false;
    rig.handle->press(true);
    rig.handle->beginDrag();
    rig.handle->drag();
    rig.handle->endDrag();
    rig.handle->press(false);
    rig.handle->click();
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_EQ(rig.world.find("copy"), nullptr);
}

TEST(DragHandle, HidingTheObjectMidDragDropsTheCopy) {
    DragRig rig;
    rig.handle->beginDrag();
    // No endDrag follows, so deactivation alone must end the drag and remove the copy.
    rig.handle->gameObject().setActive(false);
    rig.world.frame(0);
    EXPECT_EQ(rig.world.find("copy"), nullptr);
    EXPECT_FALSE(rig.handle->dragging());
}
