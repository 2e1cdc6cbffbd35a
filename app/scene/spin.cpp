// The lucky spin's dialog: the wheel of 13 prizes under a pointer, the two
// paid spins with their counters, the DEder balance and the prize popup.
#include <cmath>
#include <string>

#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "engine/ui/render.h"
#include "engine/ui/tween.h"
#include "features/dialog_spin.h"
#include "features/popup_reward.h"
#include "shell/ui_controller.h"
#include "shell/ui_scale_animation.h"

using namespace scenekit;

namespace {

// The wheel's angles are kept in degrees, while std::cos and std::sin take radians.
constexpr float kDegToRad = 3.14159265f / 180;
// Sets both the size of the wheel's picture and the height of the pointer, so the pointer follows
// the rim when this changes. The radii of the art and captions in buildWheel are plain numbers and
// do not follow.
constexpr float kWheelSize = 6.4f;

// The centre of segment `index` (1 … 13) on the unturned wheel, in degrees
// counter-clockwise from the right: turning the wheel by its stop angle
// brings that centre under the pointer at the top.
float segmentAngle(int index) { return 90.0f - DialogSpin::stopAngle(index); }

struct Segment {
    const char* art;
    const char* caption;
    Color color;
};

// Entry 0 is segment 1, so readers use index i - 1. The order must match the numbering of
// DialogSpin::stopAngle, or the wheel would stop on a picture other than the prize. No two
// neighbours share a colour, the last and the first included.
const Segment kSegments[13] = {
    {"xe_31", "1 h", palette::teal},        {"xe_32", "2 h", palette::blue},
    {"xe_33", "3 h", palette::purple},      {"xe_34", "4 h", palette::teal},
    {"xe_35", "6 h", palette::blue},        {"xe_36", "1 day", palette::purple},
    {"xe_37", "7 days", palette::teal},     {"xe_38", "30 days", palette::blue},
    {"xe_39", "1 year", palette::purple},   {"xe_40", "100 yrs", palette::red},
    {"icon_coin", "GOLD", palette::orange}, {"icon_diamond", "DEder", palette::navyLight},
    {"icon_star", "AGAIN", palette::pink},
};

// The wheel's face: a rim and 13 wedges, each a fan of points on its arc (convex).
engine::Picture wheelPicture() {
    engine::Picture wheel;
    wheel.shapes.push_back(engine::Shape::ellipse(0, 0, 1, 1, palette::gold).untinted());
    // Turns an angle and a radius into picture coordinates, where the box runs from 0 to 1 and y
    // grows downwards, hence the minus. For example, 90 degrees at radius 0.46 gives (0.5, 0.04),
    // near the top edge.
    const auto at = [](float degrees, float r) {
        return engine::Vec2{0.5f + r * std::cos(degrees * kDegToRad), 0.5f - r * std::sin(degrees * kDegToRad)};
    };
    const float half = DialogSpin::kSegmentDegrees / 2;
    for (int i = 1; i <= 13; ++i) {
        const float mid = segmentAngle(i);
        // The fan starts at the wheel's centre and adds five arc points half a half-segment apart:
        // k = 0 gives mid - half, k = 2 gives mid and k = 4 gives mid + half. The radius of 0.46
        // leaves a gold rim of 0.04 from the disc beneath.
        std::vector<engine::Vec2> fan{{0.5f, 0.5f}};
        for (int k = 0; k <= 4; ++k) fan.push_back(at(mid - half + half * 0.5f * static_cast<float>(k), 0.46f));
        wheel.shapes.push_back(engine::Shape::polygon(std::move(fan), kSegments[i - 1].color).untinted());
        // A thin white spoke between two segments.
        const float edge = mid - half;
        // Each segment adds the spoke at its lower edge only, which gives 13 spokes for 13
        // borders. A spoke covers 0.8 degrees, so it narrows towards the centre.
        wheel.shapes.push_back(engine::Shape::polygon({at(edge - 0.4f, 0.46f), at(edge + 0.4f, 0.46f),
                                                       at(edge + 0.4f, 0.08f), at(edge - 0.4f, 0.08f)},
                                                      {1, 1, 1, 0.8f})
                                   .untinted());
    }
    // The hub comes last so that it lies over the wedges. Its radius of 0.09 hides the inner ends
    // of the spokes, which stop at 0.08.
    wheel.shapes.push_back(engine::Shape::ellipse(0.41f, 0.41f, 0.18f, 0.18f, palette::gold).untinted());
    wheel.shapes.push_back(engine::Shape::ellipse(0.45f, 0.45f, 0.1f, 0.1f, palette::white).untinted());
    return wheel;
}

// Defines the pictures of both the wheel and the pointer, then builds the wheel. Art and captions
// are children of the wheel, so they turn with it.
GameObject& buildWheel(GameObject& parent, engine::SpriteRegistry& sprites) {
    sprites.define("spin_wheel", wheelPicture());
    sprites.define("spin_pointer",
                   {{engine::Shape::polygon({{0, 0}, {1, 0}, {0.5f, 1}}, palette::red).untinted(),
                     engine::Shape::polygon({{0.2f, 0.1f}, {0.8f, 0.1f}, {0.5f, 0.7f}}, {1, 1, 1, 0.35f}).untinted()}});
    auto& wheel = node(parent, "SpinWheel", {0, 0.9f});
    picture(wheel, "spin_wheel", {kWheelSize, kWheelSize});
    wheel.addComponent<engine::AlphaGroup>();  // with reduced motion the whole wheel dims while it draws
    for (int i = 1; i <= 13; ++i) {
        const float a = segmentAngle(i);
        const auto& s = kSegments[i - 1];
        // Places a child at radius r on the middle line of the segment. Scene coordinates grow
        // upwards, so the sine is added here, while wheelPicture subtracts it; both put the same
        // angle on the same wedge. The radius is in scene units: the wedges end at 0.46 * 6.4,
        // about 2.94.
        auto place = [&](const std::string& name, float r, float rotation) -> GameObject& {
            auto& o = node(wheel, name + std::to_string(i), {r * std::cos(a * kDegToRad), r * std::sin(a * kDegToRad)});
            o.transform().localRotation = rotation;
            return o;
        };
        auto& art = place("SegmentArt", 2.5f, a - 90);  // upright at the top
        picture(art, s.art, {0.7f, 0.7f}, palette::white, 1);
        // Captions run along the radius, so long ones fit; turned so that none reads upside down.
        const float along = std::cos(a * kDegToRad) >= -0.01f ? a : a + 180;
        // A segment at 180 degrees gets 360 and reads upright. The small tolerance keeps an angle
        // of 90, whose cosine can round to just below zero, from being turned over.
        auto& caption = place("lblSegment", 1.45f, along);
        text(caption, s.caption, 15, palette::white, true).sortingOrder = 2;
    }
    return wheel;
}

// Both rotations on the wheel: five fast turns, then the stop on the prize.
void addRotations(DialogSpin& spin, GameObject& wheel) {
    // Two tweens of one type sit on the same object, so a lookup by type cannot tell them apart;
    // the dialog gets a separate pointer to each. This curve ends still rising, so the fast turns
    // do not slow to a halt before the stop.
    auto& turns = wheel.addComponent<engine::TweenRotation>();
    turns.duration = 2.0f;
    turns.animationCurve = engine::AnimationCurve{{0, 0, 0, 0.4f}, {1, 1, 1.6f, 1.6f}};
    turns.addOnFinished(&spin, "finishInitSpin", [&spin] { spin.finishInitSpin(); });
    auto& stop = wheel.addComponent<engine::TweenRotation>();
    stop.duration = 1.6f;
    // Starts steep and ends flat, so the wheel slows down onto the prize. The reward is shown only
    // from this tween's finish.
    stop.animationCurve = engine::AnimationCurve{{0, 0, 2.2f, 2.2f}, {1, 1, 0, 0}};
    stop.addOnFinished(&spin, "showReward", [&spin] { spin.showReward(); });
    spin.rotationTurns = &turns;
    spin.rotationStop = &stop;
}

// Returns the counter's label and not the button, since the dialog needs to rewrite only that. The
// counter argument is the name of the label's node; the "5/5" below is just its starting text.
engine::Label& spinButton(GameObject& parent, const std::string& name, const std::string& counter, float x,
                          const std::string& caption, const std::string& art, Color color,
                          std::function<void()> onClick) {
    auto& b = button(parent, name, {x, -3.85f}, {3.5f, 1.35f}, "button", color, std::move(onClick));
    icon(b.gameObject(), art, {-1.2f, 0.05f}, 0.7f);
    text(node(b.gameObject(), "lblCaption", {0.35f, 0.2f}), caption, 19, palette::white, true);
    return text(node(b.gameObject(), counter, {0.35f, -0.3f}), "5/5", 17, Color::hex(0xFFF3C4), true);
}

// Builds the popup hidden and returns its PopupReward for the dialog to keep. It is centred on the
// wheel, at y = 0.9.
PopupReward& buildPopup(GameObject& parent, DialogSpin& spin) {
    auto& popup = node(parent, "PopupReward", {0, 0.9f});
    popup.layer = engine::SortingLayers::value("Dialog") + 1;  // above the wheel's captions
    popup.addComponent<UIScaleAnimation>().animatedObject = &popup;
    // The offset of -0.9 cancels the popup's own and centres the dimming on the dialog. As a
    // raycast target it takes the pointer, so a tap beside the panel does not reach the spin
    // buttons.
    picture(node(popup, "Backdrop", {0, -0.9f}), "rect", {12, 22}, {0, 0, 0, 0.45f}).raycastTarget = true;
    picture(popup, "dialog_panel", {6.4f, 4.6f}, palette::cream, 1).raycastTarget = true;
    auto& reward = popup.addComponent<PopupReward>();
    reward.dialogSpin = &spin;
    auto& title = node(popup, "lblTitle", {0, 1.75f});
    text(title, "YOU WON!", 26, palette::pink, true).sortingOrder = 2;
    // The three prize pictures share one spot and start active, so they would overlap if shown
    // together; PopupReward holds a pointer to each.
    auto pic = [&](const std::string& name, const std::string& art, float size) -> GameObject& {
        auto& o = node(popup, name, {0, 0.45f});
        picture(o, art, {size, size}, palette::white, 2);
        return o;
    };
    reward.iconCar = &pic("iconCar", "xe_31", 2.0f);
    reward.iconGold = &pic("iconGold", "icon_coin", 1.5f);
    reward.iconDEder = &pic("iconDEder", "icon_diamond", 1.5f);
    reward.lblMoreTurn = &node(popup, "lblMoreTurn", {0, 0.3f});
    text(*reward.lblMoreTurn, "ONE MORE SPIN!", 30, palette::purple, true).sortingOrder = 2;
    auto& carText = text(node(popup, "lblAmountOrCarLevel", {0, -1.2f}), "", 22, palette::ink, true);
    carText.sortingOrder = 2;
    carText.wrapWidth = 6;
    reward.lblAmountOrCarLevel = &carText;
    // Stands in the same place as lblAmountOrCarLevel, so only one of the two should hold visible
    // text at a time.
    reward.lblCoinAmount = &text(node(popup, "lblCoinAmount", {0, -1.2f}), "", 28, palette::orange, true);
    reward.lblCoinAmount->sortingOrder = 2;
    reward.lblCarLifetime = &text(node(popup, "lblCarLifetime", {0, -1.8f}), "", 18, palette::purple, true);
    reward.lblCarLifetime->sortingOrder = 2;
    // Hidden once all parts are in place; later code shows the popup by making it active.
    popup.setActive(false);
    return reward;
}

}  // namespace

void installSpin(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& gc = parts.gameController;
    auto& d = dialog(parts.root, {"DialogSpin", "LUCKY SPIN", palette::pink, {8.6f, 12.2f}, ""},
                     [&ui] { ui.closeDialogSpin(); });
    ui.dialogSpin = &d;
    auto& spin = d.addComponent<DialogSpin>();
    spin.gameController = &gc;
    spin.uiController = &ui;

    auto& balance = node(d, "DEderBalance", {0, 4.65f});
    picture(balance, "pill", {4.2f, 0.7f}, palette::navy);
    icon(balance, "icon_diamond", {-1.7f, 0}, 0.55f);
    spin.lblTotalDEderInSpin =
        &text(node(balance, "lblTotalDEderInSpin", {0.2f, 0}), "0.00000", 21, palette::diamond, true);

    // Comes before the pointer below, whose picture is defined in buildWheel.
    auto& wheel = buildWheel(d, parts.sprites);
    spin.spinWheel = &wheel;
    addRotations(spin, wheel);
    // A child of the dialog and not of the wheel, so it stays put while the wheel turns. Its
    // centre is at 0.9 + 3.2 - 0.05 = 4.05 and its tip 0.4 lower, at 3.65, inside the wedges,
    // whose top is at about 3.84.
    auto& pointer = node(d, "Pointer", {0, 0.9f + kWheelSize / 2 - 0.05f});
    picture(pointer, "spin_pointer", {0.7f, 0.8f}, palette::white, 3);

    spin.lblFreeSpinWatchTime = &spinButton(d, "btnSpinAds", "lblFreeSpinWatchTime", -1.95f, "FREE SPIN", "icon_play",
                                            palette::teal, [&spin] { spin.getSpinWithAds(); });
    // The 0.5 here and in the hint below is plain text and sets no price; both must be changed
    // together with the amount that getSpinWithDEder takes.
    spin.lblDEderWatchTime = &spinButton(d, "btnSpinDEder", "lblDEderWatchTime", 1.95f, "0.5 DEder", "icon_diamond",
                                         palette::blue, [&spin] { spin.getSpinWithDEder(); });
    // Kept on the dialog as well as in the label, and set first because the next line reads it.
    spin.spinHint = "Watch an advert or pay 0.5 DEder to spin";
    spin.lblRefill = &text(node(d, "lblHint", {0, -5.2f}), spin.spinHint, 16, palette::ink);
    spin.lblRefill->wrapWidth = 7.6f;  // a spin waiting for the network says so in two lines
    spin.popupReward = &buildPopup(d, spin);
}
