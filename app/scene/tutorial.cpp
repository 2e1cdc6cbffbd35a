// The first-time player's guide: Pip the mechanic and a speech bubble between
// the road and the board, and three overlay screens whose hand shows the
// purchase button, the drive onto the road and a merge. It sits on its own
// layer above the board and the bars and below every dialog; only the bubble
// and the tutorial's purchase button take the pointer, and neither lies over
// another control, so the bars and the board answer at every step.
#include <string>
#include <vector>

#include "app/art.h"
#include "app/scene/board.h"
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/button_purchase_car.h"
#include "core/car_in_slot.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/ui/render.h"
#include "engine/ui/text_fit.h"
#include "engine/ui/tween.h"
#include "shell/dialog_tutorial.h"
#include "shell/reduce_motion.h"
#include "shell/tutorial_hand.h"
#include "shell/tutorial_purchase_car.h"

using namespace scenekit;
using engine::Picture;
using engine::Shape;
using engine::SkeletonClip;
using engine::SlotKey;
using engine::SlotPose;

namespace {

const std::vector<std::string> kChatSteps = {
    "Hi, I'm Pip, your mechanic! Welcome to Merge Road.",
    "Cars that drive on the road earn gold. Better cars earn more.",
    "Two equal cars merge into a better one. Let's begin!",
    "Tap the button to buy your first car.",
    "Drag your car onto the road. It earns gold every 3 seconds.",
    "Nice! Now buy one more car.",
    "Drag one car onto the other of the same level to merge them.",
    "Well done! Keep buying, merging and driving to earn more. Have fun!",
};

const DialogTutorial::ChatInstead kChatInstead = {
    "The board is full: merge two cars of one level, or sell one in the bin.",
    "No car to drive yet: buy one with the green button first.",
    "A merge needs two cars of one level: buy one more first.",
    "A new car! Drag it onto the road: it earns more gold.",
};

// Shared by Pip's parts and the pointing hand, so a new outline colour changes both figures.
const Color kOutline = Color::hex(0x2B2D42);
const Color kSkin = Color::hex(0xFFD6A5);
const Color kCap = Color::hex(0xEF476F);
const Color kOveralls = Color::hex(0x3A86FF);

// Pip's parts, each a picture of its own so the skeleton can move them.
void definePictures(engine::SpriteRegistry& sprites) {
    // Shapes are placed in fractions of the picture's box, with y running down, unlike the world's
    // y: the cap lies at 0.02 and the mouth at 0.66. Later shapes cover earlier ones. The outline
    // is a larger shape under the fill: 0.84 wide from 0.08 against 0.76 from 0.12 leaves a rim of
    // 0.04 on both sides.
    sprites.define(
        "tutorial_head",
        {{Shape::ellipse(0.08f, 0.14f, 0.84f, 0.84f, kOutline), Shape::ellipse(0.12f, 0.18f, 0.76f, 0.76f, kSkin),
          Shape::ellipse(0.18f, 0.6f, 0.16f, 0.1f, Color::hex(0xFF9AA2, 0.8f)),
          Shape::ellipse(0.66f, 0.6f, 0.16f, 0.1f, Color::hex(0xFF9AA2, 0.8f)),
          Shape::ellipse(0.3f, 0.44f, 0.12f, 0.15f, kOutline), Shape::ellipse(0.58f, 0.44f, 0.12f, 0.15f, kOutline),
          Shape::ellipse(0.33f, 0.46f, 0.04f, 0.05f, palette::white),
          Shape::ellipse(0.61f, 0.46f, 0.04f, 0.05f, palette::white),
          Shape::polygon({{0.36f, 0.66f}, {0.64f, 0.66f}, {0.58f, 0.76f}, {0.5f, 0.79f}, {0.42f, 0.76f}}, kOutline),
          // The cap: a crown and a peak, with the game's badge.
          Shape::roundRect(0.1f, 0.02f, 0.8f, 0.34f, 0.5f, kCap),
          Shape::roundRect(0.08f, 0.28f, 0.9f, 0.1f, 0.5f, Color::hex(0xC9304F)),
          Shape::ellipse(0.42f, 0.08f, 0.16f, 0.16f, palette::white),
          Shape::ellipse(0.455f, 0.115f, 0.09f, 0.09f, palette::gold)}});
    // The same rim of 0.04 as on the head, here at the sides and the top, so the parts look alike
    // when they overlap.
    sprites.define("tutorial_body", {{Shape::roundRect(0.1f, 0.05f, 0.8f, 0.95f, 0.35f, kOutline),
                                      Shape::roundRect(0.14f, 0.09f, 0.72f, 0.88f, 0.33f, kOveralls),
                                      Shape::roundRect(0.3f, 0.2f, 0.4f, 0.3f, 0.2f, Color::hex(0x6FA8FF)),
                                      Shape::ellipse(0.24f, 0.12f, 0.1f, 0.1f, palette::gold),
                                      Shape::ellipse(0.66f, 0.12f, 0.1f, 0.1f, palette::gold)}});
    // A raised arm holding a wrench.
    sprites.define("tutorial_arm", {{Shape::roundRect(0.3f, 0.35f, 0.4f, 0.65f, 0.5f, kOutline),
                                     Shape::roundRect(0.34f, 0.38f, 0.32f, 0.58f, 0.5f, kOveralls),
                                     Shape::ellipse(0.26f, 0.22f, 0.48f, 0.26f, kSkin),
                                     Shape::roundRect(0.44f, 0.0f, 0.12f, 0.3f, 0.4f, Color::hex(0x8A94A6)),
                                     Shape::ellipse(0.36f, -0.02f, 0.28f, 0.14f, Color::hex(0x8A94A6))}});
    // The bubble and its tail, pointing down-left at Pip.
    sprites.define("tutorial_bubble", {{Shape::roundRect(0, 0.03f, 1, 0.97f, 0.22f, {0, 0, 0, 0.2f}).untinted(),
                                        Shape::roundRect(0, 0, 1, 0.95f, 0.22f, palette::white)}});
    // The tip is the corner (0, 1), the lower left of the box, since y runs down here. The flat
    // edge at y 0 is the wide end.
    sprites.define("tutorial_tail", {{Shape::polygon({{0.2f, 0}, {1, 0}, {0, 1}}, palette::white)}});
    // A pointing hand, the fingertip at the top of its box.
    sprites.define("tutorial_hand", {{Shape::roundRect(0.3f, 0.0f, 0.3f, 0.62f, 0.5f, kOutline),
                                      Shape::roundRect(0.34f, 0.04f, 0.22f, 0.56f, 0.5f, palette::white),
                                      Shape::roundRect(0.12f, 0.42f, 0.8f, 0.56f, 0.4f, kOutline),
                                      Shape::roundRect(0.16f, 0.46f, 0.72f, 0.48f, 0.38f, palette::white),
                                      Shape::ellipse(0.02f, 0.46f, 0.3f, 0.22f, kOutline),
                                      Shape::ellipse(0.06f, 0.49f, 0.24f, 0.16f, palette::white),
                                      Shape::roundRect(0.58f, 0.5f, 0.04f, 0.22f, 0.5f, Color::hex(0xC9CED6)),
                                      Shape::roundRect(0.73f, 0.5f, 0.04f, 0.22f, 0.5f, Color::hex(0xC9CED6))}});
    sprites.define("tutorial_ring", {{Shape::ellipse(0, 0, 1, 1, palette::white),
                                      Shape::ellipse(0.14f, 0.14f, 0.72f, 0.72f, {0, 0, 0, 0}).untinted()}});
}

// Shorthand for a pose in the tables below. Alpha comes last, so a hidden pose has to spell out
// scale and rotation too: at(0, 0, 0.3f, 0, 0) is a centred pose at scale 0.3, unturned and
// invisible.
SlotPose at(float x, float y, float scale = 1, float rotation = 0, float alpha = 1) {
    return {{x, y}, scale, rotation, alpha};
}

// Pip: "idle" breathes and nods, "hoan-thanh" jumps, waves and sparkles.
std::shared_ptr<const engine::SkeletonData> guideSkeleton() {
    // Built on the first call and then shared by every caller. The data is handed out as const, so
    // one skeleton's user cannot change it for another.
    static const auto data = [] {
        auto d = std::make_shared<engine::SkeletonData>();
        // Each slot has a name, a picture, a rest pose and a size; the clips address slots by that
        // name. The two stars rest at alpha 0, and "idle" has no keys for them, so the rest pose
        // is what keeps them out of sight until the cheer.
        d->slots = {{"body", "tutorial_body", at(0, -0.55f), {1.3f, 1.0f}},
                    {"arm", "tutorial_arm", at(0.62f, -0.05f), {0.5f, 0.9f}},
                    {"head", "tutorial_head", at(0, 0.35f), {1.4f, 1.4f}},
                    {"spark1", "star", at(-0.8f, 0.9f, 1, 0, 0), {0.45f, 0.45f}},
                    {"spark2", "star", at(0.85f, 1.05f, 1, 0, 0), {0.35f, 0.35f}}};
        // The first and last keys are equal, so the loop closes without a jump. Halfway through
        // its 2 seconds the head is 0.07 higher and tilted by 4, while the arm turns the other way
        // by 12.
        SkeletonClip idle{"idle", 2.0f, {}};
        idle.keys["head"] = {SlotKey{0, at(0, 0.35f)}, SlotKey{1, at(0, 0.42f, 1, 4)}, SlotKey{2, at(0, 0.35f)}};
        idle.keys["arm"] = {SlotKey{0, at(0.62f, -0.05f, 1, 0)}, SlotKey{1, at(0.62f, 0, 1, -12)},
                            SlotKey{2, at(0.62f, -0.05f, 1, 0)}};
        // Clips are looked up by this string, so a new name here must also be used wherever the
        // clip is started.
        SkeletonClip cheer{"hoan-thanh", 1.0f, {}};
        // The jump peaks at 0.5 s. The body rises by 0.2 (-0.55 to -0.35) and the head by 0.23
        // (0.35 to 0.58), so the head lifts slightly off the shoulders at the top.
        cheer.keys["body"] = {SlotKey{0, at(0, -0.55f)}, SlotKey{0.5f, at(0, -0.35f)}, SlotKey{1, at(0, -0.55f)}};
        cheer.keys["head"] = {SlotKey{0, at(0, 0.35f)}, SlotKey{0.5f, at(0, 0.58f, 1.05f, -6)},
                              SlotKey{1, at(0, 0.35f)}};
        // The arm swings between 20 and -25 twice within the second, which reads as two waves
        // during one jump.
        cheer.keys["arm"] = {SlotKey{0, at(0.62f, -0.05f, 1, 20)}, SlotKey{0.25f, at(0.62f, 0.1f, 1, -25)},
                             SlotKey{0.5f, at(0.62f, 0.15f, 1, 20)}, SlotKey{0.75f, at(0.62f, 0.1f, 1, -25)},
                             SlotKey{1, at(0.62f, -0.05f, 1, 20)}};
        // The stars are staggered: the first is brightest at 0.4 s and gone at 0.8, the second
        // starts at 0.3, peaks at 0.7 and is gone at 1. Both begin and end at alpha 0, so the step
        // from their rest pose to the first key is not seen.
        cheer.keys["spark1"] = {SlotKey{0, at(-0.7f, 0.8f, 0.3f, 0, 0)}, SlotKey{0.4f, at(-0.85f, 1.0f, 1.1f, 45, 1)},
                                SlotKey{0.8f, at(-0.9f, 1.1f, 0.6f, 90, 0)}};
        cheer.keys["spark2"] = {SlotKey{0.3f, at(0.8f, 0.9f, 0.3f, 0, 0)},
                                SlotKey{0.7f, at(0.95f, 1.15f, 1.1f, -45, 1)},
                                SlotKey{1, at(1.0f, 1.25f, 0.6f, -90, 0)}};
        d->animations = {std::move(idle), std::move(cheer)};
        return d;
    }();
    return data;
}

// The hand: "move" points with a small tremble, "drop" taps and sends out a ring.
std::shared_ptr<const engine::SkeletonData> handSkeleton() {
    static const auto data = [] {
        auto d = std::make_shared<engine::SkeletonData>();
        // The hand is set off so that its fingertip lies almost on the object's origin. The box is
        // 0.95 high and centred at y -0.45, so its top edge is at 0.025, and the turn of 12 brings
        // the tip back towards x 0. Moving the object therefore moves the fingertip, and the ring,
        // centred on the origin, spreads from it. A new size or angle needs a new offset.
        d->slots = {{"ring", "tutorial_ring", at(0, 0, 0.3f, 0, 0), {0.9f, 0.9f}},
                    {"hand", "tutorial_hand", at(0.18f, -0.45f, 1, 12), {0.8f, 0.95f}}};
        SkeletonClip move{"move", 0.6f, {}};
        move.keys["hand"] = {SlotKey{0, at(0.18f, -0.45f, 1, 12)}, SlotKey{0.3f, at(0.18f, -0.42f, 1, 8)},
                             SlotKey{0.6f, at(0.18f, -0.45f, 1, 12)}};
        // A single key at alpha 0 holds the ring invisible for the whole clip, also when "move"
        // follows a "drop".
        move.keys["ring"] = {SlotKey{0, at(0, 0, 0.3f, 0, 0)}};
        // The clip lasts as long as the hand's restart delay, so the two stay in step when the
        // constant changes. The keys below end at 0.5 s and do not scale with it.
        SkeletonClip drop{"drop", TutorialHand::kRestartDelay, {}};
        // The press: by 0.15 s the hand has shrunk to 0.88 and moved up and inwards, then it
        // returns to its pose while fading to alpha 0.4.
        drop.keys["hand"] = {SlotKey{0, at(0.18f, -0.45f, 1, 12)}, SlotKey{0.15f, at(0.14f, -0.36f, 0.88f, 12)},
                             SlotKey{0.5f, at(0.18f, -0.45f, 1, 12, 0.4f)}};
        drop.keys["ring"] = {SlotKey{0, at(0, 0, 0.3f, 0, 0.9f)}, SlotKey{0.5f, at(0, 0, 1.5f, 0, 0)}};
        d->animations = {std::move(move), std::move(drop)};
        return d;
    }();
    return data;
}

// An overlay screen: a soft pulse where the hand's way ends and the hand's
// loop; the guide sets the way from what is on the board.
GameObject& overlayScreen(GameObject& dialog, const std::string& name) {
    auto& screen = node(dialog, name, {0, 0});
    auto& pulse = node(screen, "Target", {0, 0});
    picture(pulse, "circle", {1.3f, 1.3f}, Color::hex(0xFFE58A, 0.35f));
    auto& beat = pulse.addComponent<engine::TweenScale>();
    beat.from = {0.8f, 0.8f, 1};
    beat.to = {1.15f, 1.15f, 1};
    beat.duration = 0.6f;
    beat.style = engine::Tweener::Style::PingPong;
    ReduceMotion::holdStillWhenReduced(beat, 0.5f);
    auto& hand = node(screen, "TutorialHand", {0, 0});
    auto& skeleton = hand.addComponent<engine::SkeletonAnimation>();
    skeleton.skeletonData = handSkeleton();
    skeleton.sortingOrder = 5;
    auto& path = hand.addComponent<engine::TweenPosition>();
    path.duration = 1.0f;
    auto& loop = hand.addComponent<TutorialHand>();
    loop.target = &pulse;
    path.addOnFinished(&loop, "drop", [&loop] { loop.drop(); });
    screen.setActive(false);
    return screen;
}

}  // namespace

void installTutorial(GameSceneParts& parts) {
    definePictures(parts.sprites);
    auto& gc = parts.gameController;
    auto& root = node(parts.root, "DialogTutorial", {0, 0});
    root.layer = engine::SortingLayers::value("Tutorial");
    auto& tutorial = root.addComponent<DialogTutorial>();
    tutorial.chatSteps = kChatSteps;
    tutorial.chatInstead = kChatInstead;
    gc.dialogTutorial = &tutorial;

    // A dim behind the chat steps; it lets the pointer through.
    auto& dim = node(root, "background", {0, 0});
    picture(dim, "rect", {12, 22}, {0, 0, 0, 0.35f});
    tutorial.background = &dim;

    // The hand's ways follow the board; the tutorial reads it and the road's entry.
    tutorial.gameController = &gc;
    tutorial.roadEntry = parts.world.findWithTag(MyConstant::TAG_START_POINT);
    auto* purchaseObject = gc.buttonPurchaseCar;
    auto* realPurchase = purchaseObject ? purchaseObject->getComponent<ButtonPurchaseCar>() : nullptr;
    const engine::Vec3 buy = purchaseObject ? purchaseObject->transform().position() : engine::Vec3{};

    auto& screen1 = overlayScreen(root, "tutorialScreen1");
    auto& button = node(screen1, "TutorialPurchaseCar", {buy.x, buy.y});
    picture(button, BoardPictures::kButton, {2.6f, 1.1f}, palette::white);
    auto& purchase = button.addComponent<TutorialPurchaseCar>();
    purchase.buttonPurchase = realPurchase;
    purchase.dialogTutorial = &tutorial;
    purchase.lblCarRealPrice = realPurchase ? realPurchase->lblCarPrice : nullptr;
    icon(button, "xe_1", {-0.6f, 0}, 0.7f).getComponent<engine::Sprite>()->size = {1.05f, 0.7f};
    purchase.lblCarPriceTutorial = &text(node(button, "lblCarPriceTutorial", {0.45f, 0}), "", 18, palette::white, true);
    button.addComponent<engine::Button>().onClick.push_back([&purchase] { purchase.tutorialPurchase(); });
    // The hand is drawn over the button it points at.
    screen1.findChild("TutorialHand")->setAsLastSibling();
    tutorial.tutorialScreen1 = &screen1;
    tutorial.tutorialScreen2 = &overlayScreen(root, "tutorialScreen2");
    tutorial.tutorialScreen3 = &overlayScreen(root, "tutorialScreen3");

    // Pip and the bubble in the strip between the road's entry and the board,
    // where no control lies: the bars, the board and the buttons stay free.
    constexpr float kChatY = 1.3f;
    auto& npc = node(root, "tutorialNPC", {-3.72f, kChatY - 0.02f});
    npc.transform().localScale = {0.74f, 0.74f, 1};
    auto& guide = npc.addComponent<engine::SkeletonAnimation>();
    guide.skeletonData = guideSkeleton();
    guide.sortingOrder = 2;
    guide.setAnimation(0, "idle", true);
    tutorial.tutorialNPC = &npc;

    auto& bubble = node(root, "chatBubble", {0.72f, kChatY});
    auto& face = picture(bubble, "tutorial_bubble", {7.3f, 1.74f}, palette::white, 1);
    face.raycastTarget = true;  // a tap on the bubble is not a tap on the road beneath
    // A larger text size makes the bubble taller, upwards: the board beneath stays free.
    bubble.addComponent<engine::TextFit>().keepBottom = true;
    picture(node(bubble, "Tail", {-3.82f, -0.3f}), "tutorial_tail", {0.45f, 0.4f}, palette::white, 1);
    auto& pop = bubble.addComponent<engine::TweenScale>();
    pop.from = {0.8f, 0.8f, 1};
    pop.to = {1, 1, 1};
    pop.duration = 0.25f;
    pop.animationCurve = engine::AnimationCurve::overshoot();
    tutorial.chatBubble = &bubble;
    auto& chat = node(bubble, "chatText", {-3.45f, 0.05f});
    auto& label = text(chat, kChatSteps.front(), 17, palette::ink, true, engine::TextAlign::Left);
    label.wrapWidth = 5.35f;
    label.sortingOrder = 2;
    tutorial.chatText = &chat;
    auto& next = captionButton(bubble, "btnTutorialNext", {2.85f, -0.42f}, {1.3f, 0.56f}, "Next", palette::teal,
                               [&tutorial] { tutorial.nextStep(); });
    next.gameObject().getComponent<engine::Sprite>()->sortingOrder = 2;
    next.gameObject().findChild("lblCaption")->getComponent<engine::Label>()->sortingOrder = 3;
    root.setActive(false);
}
