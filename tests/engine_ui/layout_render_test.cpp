/*
 * Checks where objects end up and what is drawn: grid placement, draw order, conversion to screen
 * pixels, change detection and group transparency. The fixture sets up a world with a camera, and
 * the tests change objects and then either read their transforms or rebuild the draw list and
 * inspect its items. Building the list needs no frame in between, whereas the deferred grid layout
 * and the alpha tween advance only when a frame is run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/grid.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/tween.h"

using namespace engine;

class LayoutTest : public ::testing::Test {
protected:
    ManualClock clock;
    World world{clock};
    void SetUp() override {
        auto& cam = world.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.addComponent<Camera>().orthographicSize = 8;
    }
    // Gives one name per draw item, in drawing order. An object with both a sprite and a label
    // would therefore appear twice.
    std::vector<std::string> drawnNames() {
        std::vector<std::string> names;
        for (const auto& d : buildDrawList(world)) names.push_back(d.object->name);
        return names;
    }
};

TEST_F(LayoutTest, GridPlacesChildrenInSiblingOrderOnDemand) {
    auto& g = world.createObject("grid");
    auto& grid = g.addComponent<Grid>();
    grid.cellSize = {2, 3};
    grid.maxPerLine = 2;
    for (const char* n : {"a", "b", "c", "hidden", "d"}) g.addChild(n);
    // An inactive child takes no cell. If it did, d would be pushed to a third row instead of
    // filling the fourth place.
    g.findChild("hidden")->setActive(false);
    grid.reposition();
    auto at = [&](const char* n) { return g.findChild(n)->transform().localPosition; };
    // Two rows of two, centred on the grid.
    EXPECT_EQ(at("a"), (Vec3{-1, 1.5f, 0}));
    EXPECT_EQ(at("b"), (Vec3{1, 1.5f, 0}));
    EXPECT_EQ(at("c"), (Vec3{-1, -1.5f, 0}));
    EXPECT_EQ(at("d"), (Vec3{1, -1.5f, 0}));

    g.findChild("d")->setSiblingIndex(0);
    world.frame(0.016f);
    EXPECT_EQ(at("d"), (Vec3{1, -1.5f, 0}));  // nothing moves until asked
    // The flag defers the work to the next frame, unlike reposition(), which has placed the
    // children by the time it returns. With d now first, it takes the top left cell and a moves
    // one to the right.
    grid.repositionNow = true;
    world.frame(0.016f);
    EXPECT_EQ(at("d"), (Vec3{-1, 1.5f, 0}));
    EXPECT_EQ(at("a"), (Vec3{1, 1.5f, 0}));
}

TEST_F(LayoutTest, DrawOrderIsLayerThenOrderThenTreeWithInheritedLayers) {
    auto add = [&](const char* name, GameObject* parent, int layer, int order) -> GameObject& {
        auto& o = world.createObject(name, parent);
        o.layer = layer;
        auto& s = o.addComponent<Sprite>();
        s.sortingOrder = order;
        return o;
    };
    auto& dialog = add("dialog", nullptr, 20, 0);
    // Drawn by its own layer and order, both 0, this child would come before boardLow; it has to
    // follow its parent instead.
    add("dialogChild", &dialog, 0, 0);  // inherits layer 20
    add("board", nullptr, 0, 5);
    add("boardLow", nullptr, 0, 1);
    // A fully transparent sprite and an inactive object yield no draw item at all, so neither name
    // appears in the result.
    add("faded", nullptr, 0, 0).getComponent<Sprite>()->color.a = 0;
    add("hidden", nullptr, 0, 0).setActive(false);
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"boardLow", "board", "dialog", "dialogChild"}));
}

TEST_F(LayoutTest, ItemsAreInScreenPixelsAndTheDigestSeesChanges) {
    auto& o = world.createObject("bar");
    o.transform().localPosition = {1, 2, 0};
    auto& s = o.addComponent<Sprite>();
    s.size = {2, 1};
    auto& l = o.addComponent<Label>();
    l.text = "Hi";
    l.fontSize = 24;
    o.transform().localScale = {2, 2, 1};
    auto items = buildDrawList(world);
    ASSERT_EQ(items.size(), 2u);
    // The centre is 225 + 1 × 50 = 275 across and 400 - 2 × 50 = 300 down.
    EXPECT_NEAR(items[0].center.x, 275, 1e-3f);
    EXPECT_NEAR(items[0].center.y, 300, 1e-3f);
    EXPECT_NEAR(items[0].axisX.x, 200, 1e-3f);  // 2 units × scale 2 × 50 px
    EXPECT_NEAR(items[0].axisY.y, 100, 1e-3f);  // top to bottom, downwards on screen
    EXPECT_EQ(items[1].kind, DrawItem::Kind::Text);
    // The font size grows with the object's scale, 24 × 2, and is not multiplied by the 50 pixels
    // per unit.
    EXPECT_NEAR(items[1].pixelSize, 48, 1e-3f);
    const auto before = digest(items);
    // A list rebuilt from an unchanged world must give the same digest, while a changed fill
    // amount must alter it even though the number and position of the items stay the same.
    EXPECT_EQ(digest(buildDrawList(world)), before);
    s.fillAmount = 0.5f;
    EXPECT_NE(digest(buildDrawList(world)), before);
}

TEST(SortingLayers, NamedLayersAndUnknownNames) {
    SortingLayers::define("Front", 7);
    EXPECT_EQ(SortingLayers::value("Front"), 7);
    EXPECT_EQ(SortingLayers::value("Default"), 0);
    // An undefined name gives 0, the same value as the default layer.
    EXPECT_EQ(SortingLayers::value("NoSuchLayer"), 0);
}

TEST_F(LayoutTest, AlphaGroupsMultiplyDownTheTreeAndAFadedOutGroupDrawsNothing) {
    auto& panel = world.createObject("panel");
    auto& outer = panel.addComponent<AlphaGroup>();
    auto& face = panel.addComponent<Sprite>();
    face.spriteName = "face";
    face.color.a = 0.8f;
    auto& inner = panel.addChild("inner");
    inner.addComponent<AlphaGroup>().alpha = 0.5f;
    auto& caption = inner.addChild("caption").addComponent<Label>();
    caption.text = "hi";
    caption.color.a = 0.5f;
    // Returns the final alpha of the first item drawn for that object, or -1, which no drawn item
    // here can have.
    auto alphaOf = [&](const std::string& name) {
        for (const auto& d : buildDrawList(world))
            if (d.object->name == name) return d.color.a;
        return -1.0f;  // not drawn
    };
    struct Case {
        float outer, face, caption;
    } cases[] = {{1, 0.8f, 0.25f}, {0.5f, 0.4f, 0.125f}, {0, -1, -1}};
    for (const auto& c : cases) {
        outer.alpha = c.outer;
        EXPECT_NEAR(alphaOf("panel"), c.face, 1e-6f) << c.outer;
        EXPECT_NEAR(alphaOf("caption"), c.caption, 1e-6f) << c.outer;
    }
    // A fade of the whole group, from where it stands.
    outer.alpha = 1;
    // The panel holds both a group and a sprite, and the fade acts on the group. Half of the one
    // second leaves 0.5; the next frame brings the total to 1.1 seconds, and the alpha stops at 0
    // instead of going below.
    TweenAlpha::begin(panel, 1, 0);
    world.frame(0.5f);
    EXPECT_NEAR(outer.alpha, 0.5f, 1e-5f);
    world.frame(0.6f);
    EXPECT_FLOAT_EQ(outer.alpha, 0);
    EXPECT_FLOAT_EQ(face.color.a, 0.8f);  // the pictures' own alphas are left alone
}
