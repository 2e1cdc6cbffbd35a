#include "app/scene/board.h"

#include "app/scene/installers.h"

#include <algorithm>

#include "app/art.h"
#include "app/palette.h"
#include "app/scene_kit.h"
#include "core/button_purchase_car.h"
#include "core/car_in_slot.h"
#include "core/car_on_road.h"
#include "core/game_controller.h"
#include "core/merge_car_animation.h"
#include "core/my_constant.h"
#include "core/route.h"
#include "core/route_follow.h"
#include "core/unlock_new_car.h"
#include "engine/core/physics.h"
#include "engine/ui/button.h"
#include "engine/ui/drag_drop.h"
#include "engine/ui/grid.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_fit.h"
#include "engine/ui/tween.h"
#include "shell/award_exp.h"

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::World;

namespace {

// Carries pointers between the builders during one installBoard call. It owns nothing, and the
// objects live on in the world after it is gone.
struct BoardObjects {
    engine::GameObject* root = nullptr;
    engine::GameObject* grid = nullptr;
    std::array<CarInSlot*, 10> slots{};
    engine::GameObject* trashBin = nullptr;
    engine::GameObject* startPoint = nullptr;
    engine::GameObject* route = nullptr;
    engine::GameObject* purchaseButton = nullptr;
    engine::GameObject* unlockScreen = nullptr;
};

engine::Sprite& addSprite(GameObject& obj, const std::string& picture, Vec2 size, int order = 0) {
    return scenekit::picture(obj, picture, size, {}, order);
}

// `height` in board units, like every size on the board: the root's scale
// turns them into world units, and a label's points follow that scale.
engine::Label& addLabel(GameObject& obj, const std::string& text, float height, engine::Color colour = {}) {
    return scenekit::text(obj, text, height * engine::kPointsPerUnit, colour);
}

engine::BoxCollider& addBox(GameObject& obj, Vec3 size) {
    auto& box = obj.addComponent<engine::BoxCollider>();
    box.size = size;
    return box;
}

// The car pair flies together, flashes and the result grows out of the flash.
std::shared_ptr<const engine::SkeletonData> makeMergeSkeleton(const char* animation, float duration, float spread,
                                                              float carScale, float spin) {
    using engine::SlotKey;
    using engine::SlotPose;
    auto data = std::make_shared<engine::SkeletonData>();
    const Vec2 car{150, 100};
    data->slots = {{"xe_1", "xe_1", {{-spread, 0}, carScale, 0, 1}, car},
                   {"xe_2", "xe_1", {{spread, 0}, carScale, 0, 1}, car},
                   {"light", BoardPictures::kFlash, {{0, 0}, 0.5f, 0, 0}, {160, 160}},
                   {"xe_3", "xe_2", {{0, 0}, carScale * 0.6f, 0, 0}, car}};
    const float meet = duration * 0.45f, flash = duration * 0.55f;
    engine::SkeletonClip clip{animation, duration, {}};
    for (auto [slot, side] : {std::pair{"xe_1", -1.0f}, std::pair{"xe_2", 1.0f}})
        clip.keys[slot] = {SlotKey{0, SlotPose{{side * spread, 0}, carScale, 0, 1}},
                           SlotKey{meet, SlotPose{{0, 0}, carScale * 0.9f, side * spin, 1}},
                           SlotKey{flash, SlotPose{{0, 0}, carScale * 0.7f, side * spin, 0}}};
    clip.keys["light"] = {SlotKey{meet * 0.9f, SlotPose{{0, 0}, 0.5f, 0, 0}},
                          SlotKey{flash, SlotPose{{0, 0}, carScale * 1.5f, 45, 1}},
                          SlotKey{duration, SlotPose{{0, 0}, carScale * 1.9f, 90, 0}}};
    clip.keys["xe_3"] = {SlotKey{meet, SlotPose{{0, 0}, carScale * 0.6f, 0, 0}},
                         SlotKey{flash + (duration - flash) * 0.4f, SlotPose{{0, 0}, carScale * 1.15f, 0, 1}},
                         SlotKey{duration, SlotPose{{0, 0}, carScale, 0, 1}}};
    data->animations.push_back(std::move(clip));
    // With reduced motion: the same length, nothing moves. The pair fades where it stands, the flash glows and
    // the result fades in at its size.
    engine::SkeletonClip faded{mergeClip(animation, true), duration, {}};
    for (auto [slot, side] : {std::pair{"xe_1", -1.0f}, std::pair{"xe_2", 1.0f}})
        faded.keys[slot] = {SlotKey{0, SlotPose{{side * spread, 0}, carScale, 0, 1}},
                            SlotKey{flash, SlotPose{{side * spread, 0}, carScale, 0, 0}}};
    faded.keys["light"] = {SlotKey{meet * 0.9f, SlotPose{{0, 0}, carScale * 1.5f, 0, 0}},
                           SlotKey{flash, SlotPose{{0, 0}, carScale * 1.5f, 0, 0.8f}},
                           SlotKey{duration, SlotPose{{0, 0}, carScale * 1.5f, 0, 0}}};
    faded.keys["xe_3"] = {SlotKey{meet, SlotPose{{0, 0}, carScale, 0, 0}},
                          SlotKey{flash + (duration - flash) * 0.4f, SlotPose{{0, 0}, carScale, 0, 1}}};
    data->animations.push_back(std::move(faded));
    return data;
}

// Every caller passes a shared, constant skeleton, so slots hold only their own player and
// attacher. Negative z lies towards the viewer here, as the slot base behind the car uses a
// positive one.
GameObject& addMergeAnimation(GameObject& parent, const std::shared_ptr<const engine::SkeletonData>& skeleton,
                              int order) {
    auto& obj = parent.addChild("mergeCarAnimation");
    obj.transform().localPosition.z = -1;
    auto& anim = obj.addComponent<engine::SkeletonAnimation>();
    anim.skeletonData = skeleton;
    anim.sortingOrder = order;
    obj.addComponent<engine::SlotPictureAttacher>();
    return obj;
}

// The floating experience number: rises 100 units and fades out in a second.
GameObject& buildExpPopup(World& world, GameObject* parent) {
    auto& obj = world.createObject("AwardExp", parent);
    obj.layer = engine::SortingLayers::value("Text");  // over the neighbouring slots
    obj.transform().localPosition.z = -2;
    auto& label = addLabel(obj, "", 46, engine::Color::hex(0xF77F00));  // reads on the cream panel
    label.bold = true;
    label.sortingOrder = 5;
    // Lasts as long as the fade below, so the number has vanished by the time the movement stops.
    obj.addComponent<engine::TweenPosition>().duration = 1.0f;
    auto& fade = obj.addComponent<engine::TweenAlpha>();
    fade.duration = 1.0f;
    fade.from = 1;
    fade.to = 0;
    obj.addComponent<AwardExp>().lblAmount = &label;
    return obj;
}

struct SlotParts {
    GameObject* object;
    CarInSlot* car;
};

// One board slot; a drag copy is the same picture without collider, handle or animation.
SlotParts buildSlot(World& world, GameObject* parent, const BoardLayout& layout, std::string name, bool dragCopy) {
    auto& obj = world.createObject(std::move(name), parent);
    addSprite(obj, "", layout.carSize, dragCopy ? 10 : 1);
    if (!dragCopy) {  // marks the place of an empty slot
        auto& base = obj.addChild("slotBase");
        base.transform().localPosition.z = 0.5f;
        addSprite(base, BoardPictures::kSlot, {layout.cellSize.x - 14, layout.cellSize.y - 24}, 0);
    }
    auto& car = obj.addComponent<CarInSlot>();
    for (int level = 1; level <= 30; ++level)
        car.listCarOnRoadImages[static_cast<std::size_t>(level - 1)] = roadCarPictureName(level);
    auto& badge = obj.addChild("carLevelImage");
    badge.transform().localPosition = {-54.75f, 30, -0.5f};  // over the badge the car pictures carry
    addSprite(badge, BoardPictures::kBadge, {38, 38}, 2);
    car.carLevelImage = &badge;
    auto& level = badge.addChild("lvlCarLevel");
    car.lvlCarLevel = &addLabel(level, "0", 24);
    car.lvlCarLevel->bold = true;
    car.lvlCarLevel->sortingOrder = 3;
    car.lvlCarLevel->fixedSize = true;  // the badge is a picture of its own size: a larger number would leave it
    auto& back = obj.addChild("getBackImage");
    back.transform().localPosition = {55, 40, -0.5f};
    addSprite(back, BoardPictures::kGetBack, {34, 34}, 3);
    back.setActive(false);
    car.getBackImage = &back;
    auto& merge = addMergeAnimation(obj, mergeCarSkeleton(), 4);
    auto& mergeComponent = merge.addComponent<MergeCarAnimation>();
    mergeComponent.regionAttacher = merge.getComponent<engine::SlotPictureAttacher>();
    merge.setActive(false);
    car.mergeCarAnimation = &merge;
    car.expPrefab = buildExpPopup;
    if (!dragCopy) {
        // The whole cell takes the pointer, an empty one included (it ignores it).
        obj.addComponent<engine::DragDropItem>().hitSize = {layout.cellSize.x - 10, layout.cellSize.y - 20};
        addBox(obj, {layout.cellSize.x - 10, layout.cellSize.y - 20, 10});
    }
    return {&obj, &car};
}

void bindGestures(CarInSlot& car, const BoardLayout& layout) {
    auto* handle = car.gameObject().getComponent<engine::DragDropItem>();
    using engine::PointerEvent;
    handle->onPress.subscribe([&car](const PointerEvent&) { car.onPress(true); }).release();
    handle->onRelease.subscribe([&car](const PointerEvent&) { car.onPress(false); }).release();
    handle->onClick.subscribe([&car](const PointerEvent&) { car.onClick(); }).release();
    handle->onDragStart.subscribe([&car](const PointerEvent&) { car.onDragStart(); }).release();
    handle->onDragEnd.subscribe([&car](const PointerEvent&) { car.onDragEnd(); }).release();
    handle->copyBuilder = [&car, layout](World& world, GameObject* parent) -> GameObject& {
        auto copy = buildSlot(world, parent, layout, "dragClone", true);
        copy.car->carID = car.carID;
        return *copy.object;
    };
}

// Stacks the reveal by drawing order: backdrop 20, rays 21, animation 22, texts 25. It is built
// once, hidden, and reused, so the component keeps pointers to the parts it has to change.
GameObject& buildUnlockScreen(World& world, GameObject& root, GameController& controller, const BoardLayout& layout) {
    auto& screen = world.createObject("UnlockNewCarScreen", &root);
    screen.layer = engine::SortingLayers::value("Dialog");
    screen.transform().localPosition = {0, 0, -5};
    // The backdrop keeps the pointer from the board and the bars while the reveal plays.
    addSprite(screen, BoardPictures::kBackdrop, layout.screenSize, 20).raycastTarget = true;
    addBox(screen, {layout.screenSize.x, layout.screenSize.y, 10});
    auto& unlock = screen.addComponent<UnlockNewCar>();
    unlock.gameController = &controller;
    auto& light = screen.addChild("lightEffect");
    light.transform().localPosition = {0, 60, -0.5f};
    addSprite(light, BoardPictures::kFlash, {520, 520}, 21);
    // The rays turn slowly behind the new car for as long as they show.
    scenekit::turning(light, 12);
    unlock.lightEffect = &light;
    auto& title = screen.addChild("lblTitle");
    title.transform().localPosition = {0, 380, -1};
    auto& titleLabel = addLabel(title, "New car!", 72, palette::gold);
    titleLabel.bold = true;
    titleLabel.sortingOrder = 25;
    auto& anim = addMergeAnimation(screen, unlockCarSkeleton(), 22);
    anim.name = "unlockNewCarAnimation";
    // Only y changes, to centre the cars on the rays at 60. The z of -1 set by addMergeAnimation
    // has to stay, as it keeps them in front of the rays.
    anim.transform().localPosition.y = 60;
    unlock.unlockNewCarAnimation = &anim;
    unlock.regionAttacher = anim.getComponent<engine::SlotPictureAttacher>();
    auto& power = screen.addChild("lblCarPower");
    power.transform().localPosition = {0, -220, -1};
    unlock.lblCarPower = &addLabel(power, "", 48, {1, 0.85f, 0.2f, 1});
    unlock.lblCarPower->bold = true;
    unlock.lblCarPower->sortingOrder = 25;
    // The tap that closes the screen exists only once the reveal has ended.
    auto& tap = screen.addChild("tapToContinue");
    tap.transform().localPosition = {0, -330, -2};
    addLabel(tap, "Tap to continue", 32).sortingOrder = 25;  // over the backdrop, for the pointer too
    addBox(tap, {layout.screenSize.x, layout.screenSize.y, 10});
    auto& tapButton = tap.addComponent<engine::Button>();
    // The area is centred on the label at y = -330, so one screen height would miss the top. With
    // a height of 1600 it would end at 470, short of 800, while the doubled height reaches 1270.
    tapButton.hitSize = {layout.screenSize.x, 2 * layout.screenSize.y};  // anywhere on the screen
    tapButton.onClick.push_back([&unlock] { unlock.close(); });
    unlock.tapToContinue = &tap;
    screen.setActive(false);
    return screen;
}

GameObject& buildPurchaseButton(World& world, GameObject& root, const BoardLayout& layout) {
    auto& obj = world.createObject("ButtonPurchaseCar", &root);
    obj.transform().localPosition = layout.buttonPosition;
    addSprite(obj, BoardPictures::kButton, {260, 110}, 1);
    addBox(obj, {260, 110, 10});
    auto& purchase = obj.addComponent<ButtonPurchaseCar>();
    obj.addComponent<engine::Button>().onClick.push_back([&purchase] { purchase.purchaseCar(); });
    auto& picture = obj.addChild("imgCarImage");
    picture.transform().localPosition = {-60, 0, -0.5f};
    purchase.imgCarImage = &addSprite(picture, "xe_1", {105, 70}, 2);
    auto& price = obj.addChild("lblCarPrice");
    price.transform().localPosition = {45, 0, -0.5f};
    purchase.lblCarPrice = &addLabel(price, "", 36);
    purchase.lblCarPrice->bold = true;
    purchase.lblCarPrice->sortingOrder = 3;
    // Not by the grey alone: a lock on the button's corner while the gold is short.
    auto& locked = obj.addChild("imgLocked");
    locked.transform().localPosition = {116, 42, -0.6f};
    addSprite(locked, "badge_lock", {62, 62}, 4);
    locked.setActive(false);
    purchase.imgLocked = &locked;
    obj.addComponent<engine::TextFit>();  // a long price at a larger text size stays clear of the car
    return obj;
}

// The road's objects; the scene draws the road itself.
// The road's entry area lights up while a car is dragged, brighter with the pointer over it.
// While a car is dragged the field shows faintly, and brightly once the car is over it; the words, not the
// brightness alone, tell the two apart.
class EntryHighlight : public engine::Component {
public:
    GameController* controller = nullptr;
    engine::Label* caption = nullptr;
    void update() override {
        auto* sprite = gameObject().getComponent<engine::Sprite>();
        if (!sprite || !controller) return;
        sprite->setAlpha(!controller->isDragCar ? 0.0f : controller->canGenerateCar ? 1.0f : 0.45f);
        if (!caption) return;
        caption->text = controller->canGenerateCar ? "LET GO TO DRIVE" : "DRAG HERE TO DRIVE";
        caption->color.a = controller->isDragCar ? 1.0f : 0.0f;
    }
};

void buildRoad(World& world, GameController& controller, BoardObjects& board, const BoardLayout& layout,
               GameObject* parent) {
    auto& road = world.createObject("Route", parent);
    road.tag = MyConstant::TAG_ROUTE;
    road.transform().localPosition = {layout.roadCentre.x, layout.roadCentre.y, 1};
    road.addComponent<engine::BezierPathComponent>().path = boardRoadPath(layout);
    road.addComponent<Route>();
    board.route = &road;

    auto& entry = world.createObject("StartPoint", parent);
    entry.tag = MyConstant::TAG_START_POINT;
    entry.layer = engine::SortingLayers::value("Board");
    entry.transform().localPosition = {layout.roadCentre.x, layout.roadCentre.y, 0};
    addSprite(entry, "StartPoint", layout.entrySize, 3).setAlpha(0);  // over the road's field, under its trees
    auto& highlight = entry.addComponent<EntryHighlight>();
    highlight.controller = &controller;
    auto& caption = world.createObject("lblEntry", &entry);
    caption.transform().localPosition = {0, 0.72f, -0.1f};
    highlight.caption = &scenekit::text(caption, "", 18, palette::ink, true);
    highlight.caption->sortingOrder = 4;
    highlight.caption->color.a = 0;
    // Flat: the hub's per-frame point query finds it, the drop ray does not.
    addBox(entry, {layout.entrySize.x, layout.entrySize.y, 0.1f}).is2D = true;
    board.startPoint = &entry;

    const Vec2 first = boardRoadPath(layout).pointAtDistance(0);
    auto& spawn = world.createObject("startingPoint", parent);
    spawn.transform().localPosition = {first.x, first.y, 0};
    controller.startingPoint = &spawn;

    controller.carOnRoadPrefab = [size = layout.roadCarSize](World& w, GameObject* under) -> GameObject& {
        auto& car = w.createObject("CarOnRoad", under);
        car.layer = engine::SortingLayers::value("Board");
        car.transform().localPosition.z = -0.2f;
        auto& picture = addSprite(car, "", size, 5);
        car.addComponent<CarOnRoad>().carOnRoadImage = &picture;
        car.addComponent<RouteFollow>();
        return car;
    };
}

// The "+" of a gold tick, rising from above the road's rate label.
void buildGoldAdded(World& world, GameController& controller, GameObject& root) {
    // One label serves all gold ticks: it stays hidden between them instead of being created anew.
    auto& added = world.createObject("lblGoldAdded", &root);
    added.layer = engine::SortingLayers::value("Text");
    added.transform().localPosition = {-25, 462, -1};
    controller.lblGoldAdded = &addLabel(added, "", 40, {1, 0.85f, 0.2f, 1});
    controller.lblGoldAdded->bold = true;
    auto& rise = added.addComponent<engine::TweenPosition>();
    rise.duration = 1.0f;
    // Hiding is tied to the rise because it is the longer of the two tweens. The label is fully
    // visible from 0.3 and goes at 1.0; tied to the fade, it would go as soon as it could be read.
    rise.addOnFinished(&controller, "hideAddGoldAnimation", [&controller] { controller.hideAddGoldAnimation(); });
    auto& fade = added.addComponent<engine::TweenAlpha>();
    fade.duration = 0.3f;
    fade.from = 0;
    fade.to = 1;
    added.setActive(false);
}

}  // namespace

// A lane of 6 by 3 passes 3 * 0.999 = 2.997 for the corners, just under the short side. Road,
// starting point and outside callers get the same curve from the same layout.
engine::BezierPath boardRoadPath(const BoardLayout& layout) {
    // The middle of the road, inside the road picture's frame.
    // Round ends as wide as the loop: a stadium (a hair less, so no side has zero length).
    return engine::BezierPath::roundedRectangle(layout.roadCentre, layout.roadLane,
                                                std::min(layout.roadLane.x, layout.roadLane.y) * 0.999f);
}

std::shared_ptr<const engine::SkeletonData> mergeCarSkeleton() {
    // Built on the first call and kept in the static, so later calls return the same data. Here
    // the cars start 60 to either side, do not turn, and finish within 0.8 seconds.
    static const auto data = makeMergeSkeleton("light_merge_car", 0.8f, 60, 1.0f, 0);
    return data;
}

std::shared_ptr<const engine::SkeletonData> unlockCarSkeleton() {
    // The same choreography, larger and slower: double-size cars come from 260 away and turn 20
    // degrees in opposite senses. Over 2.0 seconds they meet at 0.9, and the new car peaks at
    // 1.46.
    static const auto data = makeMergeSkeleton("animation", 2.0f, 260, 2.0f, 20);
    return data;
}

void installBoard(GameSceneParts& parts) {
    World& world = parts.world;
    GameController& controller = parts.gameController;
    const BoardLayout& layout = parts.layout;
    GameObject* parent = &parts.root;
    // The board's panel, drawn under the slots.
    auto& panel = scenekit::node(parts.root, "Board", {0, layout.gridCentre.y * layout.uiScale});
    panel.layer = engine::SortingLayers::value("Board");
    scenekit::picture(panel, "panel", {8.7f, 3.9f}, palette::cream);

    BoardObjects board;
    world.build([&] {
        auto& root = world.createObject("BoardRoot", parent);
        root.layer = engine::SortingLayers::value("Board");
        root.transform().localScale = {layout.uiScale, layout.uiScale, layout.uiScale};
        board.root = &root;

        auto& grid = world.createObject("gridCarInSlot", &root);
        grid.transform().localPosition = {layout.gridCentre.x, layout.gridCentre.y, 0};
        auto& gridLayout = grid.addComponent<engine::Grid>();
        gridLayout.maxPerLine = layout.columns;
        gridLayout.cellSize = layout.cellSize;
        board.grid = &grid;
        controller.gridCarInSlot = &grid;
        controller.listCarInSlot.clear();
        for (int i = 0; i < 10; ++i) {
            auto slot = buildSlot(world, &grid, layout, "CarInSlotPrefab" + std::to_string(i + 1), false);
            slot.car->slotNumber = i + 1;
            bindGestures(*slot.car, layout);
            board.slots[static_cast<std::size_t>(i)] = slot.car;
            controller.listCarInSlot.push_back(slot.car);
        }
        gridLayout.reposition();
        controller.carInslotPrefab = [layout](World& w, GameObject* under) -> GameObject& {
            return *buildSlot(w, under, layout, "CarInSlotPrefab", false).object;
        };

        auto& bin = world.createObject("TrashBin", &root);
        bin.transform().localPosition = layout.binPosition;
        addSprite(bin, "TrashBin", {110, 124}, 1);
        addBox(bin, {120, 130, 10});
        board.trashBin = &bin;

        board.purchaseButton = &buildPurchaseButton(world, root, layout);
        controller.buttonPurchaseCar = board.purchaseButton;
        board.unlockScreen = &buildUnlockScreen(world, root, controller, layout);
        controller.unlockNewCarScreen = board.unlockScreen;
        buildRoad(world, controller, board, layout, parent);
        buildGoldAdded(world, controller, root);
    });
}
