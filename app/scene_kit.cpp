/*
 * Composes scene objects out of engine components. The small builders add a named child, put a
 * sprite, label or control on it and hand back a reference to what they made; the dialog, the
 * waiting overlay and the toast are put together from those. The popups are assembled while active
 * and switched off as the last step, so a caller receives them complete but hidden. Their layers
 * are looked up by name, so defineLayers has to run before them. Several click and finish handlers
 * capture objects by reference and rely on those objects living as long as the handler.
 */
#include "app/scene_kit.h"

#include <algorithm>

#include "engine/core/physics.h"
#include "engine/ui/modal.h"
#include "engine/ui/render.h"
#include "engine/ui/text_fit.h"
#include "engine/ui/tween.h"
#include "shell/camera_script.h"
#include "shell/fade_in_scripp.h"
#include "shell/loading_dialog.h"
#include "shell/reduce_motion.h"
#include "shell/toast_message.h"
#include "shell/ui_scale_animation.h"

namespace scenekit {

// Higher numbers are drawn on top. The gaps leave room for values in between: waitingOverlay takes
// Dialog + 1 = 21, above an open dialog and still below the toast's 25.
void defineLayers() {
    engine::SortingLayers::define("Board", 1);
    engine::SortingLayers::define("Text", 5);
    engine::SortingLayers::define("Effect", 6);
    engine::SortingLayers::define("UI", 10);
    engine::SortingLayers::define("Tutorial", 15);
    engine::SortingLayers::define("Dialog", 20);
    engine::SortingLayers::define("Toast", 25);
    engine::SortingLayers::define("Overlay", 30);
}

GameObject& camera(engine::World& world) {
    auto& cam = world.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().localPosition = {0, 0, -10};
    // Half the visible height: 8 gives 16 units down, and on the 450 × 800 design screen 16 × 450
    // / 800 = 9 across, the sceneWidth set next.
    cam.addComponent<engine::Camera>().orthographicSize = 8;
    cam.addComponent<CameraScript>().sceneWidth = 9;
    return cam;
}

// Each axis is raised on its own: {3.6, 0.9} becomes {3.6, 1.02}, and a size large enough both
// ways comes back unchanged.
Vec2 fingerSized(Vec2 size) { return {std::max(size.x, kFingerUnits), std::max(size.y, kFingerUnits)}; }

namespace {
// Grows a small control's hit area around its picture; a big one keeps following its sprite.
void fitFinger(engine::Interactable& widget, Vec2 size) {
    // One short axis is enough to fix the hit area. The dialog's close button is drawn at 0.8 ×
    // 0.8 but takes presses over 1.02 × 1.02.
    if (size.x < kFingerUnits || size.y < kFingerUnits) widget.hitSize = fingerSized(size);
}
}  // namespace

// The position is local to the parent, so a child moves along with it; the layouts here count from
// the parent's middle.
GameObject& node(GameObject& parent, const std::string& name, Vec2 pos) {
    auto& o = parent.addChild(name);
    o.transform().localPosition = {pos.x, pos.y, 0};
    return o;
}

engine::Sprite& picture(GameObject& o, const std::string& name, Vec2 size, Color color, int order) {
    auto& s = o.addComponent<engine::Sprite>();
    s.spriteName = name;
    s.size = size;
    s.color = color;
    s.sortingOrder = order;
    return s;
}

engine::Label& text(GameObject& o, const std::string& value, float size, Color color, bool bold,
                    engine::TextAlign align) {
    auto& l = o.addComponent<engine::Label>();
    l.text = value;
    l.fontSize = size;
    l.color = color;
    l.bold = bold;
    l.alignment = align;
    return l;
}

engine::Button& button(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& art,
                       Color color, std::function<void()> onClick) {
    auto& o = node(parent, name, pos);
    picture(o, art, size, color);
    auto& b = o.addComponent<engine::Button>();
    fitFinger(b, size);
    // The sprite and the button start from the same colour; changing one later does not change the
    // other here.
    b.defaultColor = color;
    // An empty function is kept out of the list, because calling an empty std::function throws
    // std::bad_function_call.
    if (onClick) b.onClick.push_back(std::move(onClick));
    return b;
}

engine::Button& captionButton(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size,
                              const std::string& caption, Color color, std::function<void()> onClick) {
    auto& b = button(parent, name, pos, size, "button_pill", color, std::move(onClick));
    // The caption is a child of the button, where the screen reader's firstLabel finds it. A
    // button with an icon and no text is read by its object name instead.
    text(node(b.gameObject(), "lblCaption", {0, 0.03f}), caption, 20, palette::white, true);
    return b;
}

GameObject& icon(GameObject& parent, const std::string& art, Vec2 pos, float size, Color color) {
    // The object is named after its art, so two icons of the same art under one parent also share
    // a name.
    auto& o = node(parent, art, pos);
    picture(o, art, {size, size}, color);
    return o;
}

engine::TextInput& textField(GameObject& parent, const std::string& name, Vec2 pos, float width,
                             const std::string& placeholder, engine::TextInput::InputType type) {
    auto& field = node(parent, name, pos);
    picture(field, "round", {width, 0.95f}, palette::white);
    field.addComponent<engine::ClipRect>().size = {width - 0.1f, 0.95f};  // a long text stays inside the field
    auto& input = field.addComponent<engine::TextInput>();
    // The field is 0.95 high, under a finger's 1.02, so its hit area is enlarged whatever the
    // width.
    fitFinger(input, {width, 0.95f});
    input.placeholder = placeholder;
    using Type = engine::TextInput::InputType;
    const bool email = name.find("Email") != std::string::npos;
    // An explicit type other than Standard wins over the name. The search is case-sensitive:
    // "inputEmail" matches, "inputemail" does not.
    input.inputType = type == Type::Standard && email ? Type::Email : type;
    input.characterLimit = 64;
    // The text starts 0.2 inside the left edge: in a field 6 wide the edge is at -3 and the text
    // at -2.8. Until something is typed the label shows the placeholder.
    input.textLabel = &text(node(field, "lblText", {-width / 2 + 0.2f, 0}), placeholder, 20, palette::ink, false,
                            engine::TextAlign::Left);
    return input;
}

engine::Toggle& toggle(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& caption,
                       Color color, bool on) {
    auto& o = node(parent, name, pos);
    // The dim pill is always there; the bright Checkmark pill of the same size lies over it while
    // the toggle is on.
    picture(o, "button_pill", size, {color.r, color.g, color.b, 0.35f});
    auto& t = o.addComponent<engine::Toggle>();
    fitFinger(t, size);
    auto& check = node(o, "Checkmark", {0, 0});
    picture(check, "button_pill", size, color);
    // The chosen one is marked by a bar under its caption too, not by its brightness alone.
    picture(node(check, "Selected", {0, -size.y / 2 + 0.14f}), "pill", {size.x * 0.45f, 0.09f}, palette::white, 1);
    // Assigned before set(), so that the starting state has a checkmark to act on.
    t.checkmark = &check;
    t.set(on, false);
    // Hung on the toggle itself and not on Checkmark, so the caption stays readable when Checkmark
    // is hidden.
    text(node(o, "lblCaption", {0, 0.03f}), caption, 18, palette::white, true);
    return t;
}

engine::ScrollList& scrollList(GameObject& parent, const std::string& name, Vec2 pos, Vec2 viewport, float rowHeight) {
    auto& list = node(parent, name, pos).addComponent<engine::ScrollList>();
    list.viewportSize = viewport;
    list.rowHeight = rowHeight;
    list.content();
    return list;
}

GameObject& dialog(GameObject& root, const DialogLook& look, std::function<void()> onClose) {
    auto& d = node(root, look.name, {0, 0});
    d.layer = engine::SortingLayers::value("Dialog");
    auto& anim = d.addComponent<UIScaleAnimation>();
    anim.animatedObject = &d;
    // Larger than the 9 × 16 view, with 1.5 units to spare at each side and 3 above and below. As
    // a raycast target it keeps presses from reaching what lies behind the dialog.
    picture(node(d, "Backdrop", {0, 0}), "rect", {12, 22}, {0, 0, 0, 0.55f}).raycastTarget = true;
    auto& panel = picture(node(d, "Panel", {0, 0}), "dialog_panel", look.size, palette::cream);
    panel.raycastTarget = true;
    d.addComponent<engine::TextFit>().frame = &panel;  // grown texts stay inside the panel
    const float top = look.size.y / 2;
    // For a panel 6.6 high, top is 3.3 and the header's centre 2.75; being 0.9 high, it ends 0.1
    // below the panel's upper edge. The screen reader looks this child up by the name "Header" to
    // find the title, so a rename must be made there too.
    auto& header = node(d, "Header", {0, top - 0.55f});
    picture(header, "button", {look.size.x - 0.5f, 0.9f}, look.accent);
    text(node(header, "lblTitle", {0, 0.03f}), look.title, look.size.x >= 8 ? 26.0f : 22.0f, palette::white, true);
    // Scaled from the shorter side so that the picture fits either way: a 7 × 6 panel gives 6 ×
    // 0.35 = 2.1 units.
    if (!look.art.empty()) icon(d, look.art, {0, 0.2f}, std::min(look.size.x, look.size.y) * 0.35f, look.accent);
    // The keyboard stays inside the open dialog, and Escape presses its close button.
    auto& modal = d.addComponent<engine::Modal>();
    if (look.closeButton) {
        // A handler passed by the caller replaces this one altogether, so it has to close the
        // dialog itself.
        if (!onClose) onClose = [&d] { UIScaleAnimation::closeDialog(&d); };
        auto& close = button(d, "btnClose", {look.size.x / 2 - 0.35f, top - 0.2f}, {0.8f, 0.8f}, "button_round",
                             palette::red, std::move(onClose));
        icon(close.gameObject(), "icon_close", {0, 0.02f}, 0.42f);
        modal.cancel = &close;
    }
    d.setActive(false);
    return d;
}

void turning(GameObject& o, float secondsPerTurn) {
    auto& turn = o.addComponent<engine::TweenRotation>();
    turn.from = 0;
    // With y up, a negative angle turns clockwise. -360 looks the same as 0, so the loop restarts
    // without a jump.
    turn.to = -360;
    turn.duration = secondsPerTurn;
    turn.style = engine::Tweener::Style::Loop;
    ReduceMotion::holdStillWhenReduced(turn, 0);
}

GameObject& waitingOverlay(GameObject& root, const std::string& name, const std::string& caption) {
    auto& wait = node(root, name, {0, 0});
    wait.layer = engine::SortingLayers::value("Dialog") + 1;
    wait.addComponent<UIScaleAnimation>().animatedObject = &wait;
    wait.addComponent<engine::Modal>();
    picture(node(wait, "Backdrop", {0, 0}), "rect", {12, 22}, {0, 0, 0, 0.55f}).raycastTarget = true;
    auto& panel = picture(node(wait, "Panel", {0, 0}), "dialog_panel", {4.2f, 2.8f}, palette::navy);
    panel.raycastTarget = true;
    wait.addComponent<engine::TextFit>().frame = &panel;
    auto& spin = node(wait, "Spinner", {0, 0.35f});
    picture(spin, "spinner", {1.1f, 1.1f}, palette::white, 1);
    turning(spin, 1);
    text(node(wait, "lblCaption", {0, -0.85f}), caption, 20, palette::white, true);
    auto& loading = wait.addComponent<LoadingDialog>();
    // Placed below the panel: the panel's lower edge is at -1.4 and the button's upper edge at
    // -1.65. The handler refers to the LoadingDialog on the overlay, the button's own parent.
    loading.btnCancelWait =
        &captionButton(wait, "btnCancelWait", {0, -2.1f}, {2.6f, 0.9f}, "CANCEL", palette::teal, [&loading] {
             loading.cancelWait();
         }).gameObject();
    // Hidden separately from the overlay, so opening the overlay does not bring the button up with
    // it.
    loading.btnCancelWait->setActive(false);
    wait.setActive(false);
    return wait;
}

ToastMessage& toast(GameObject& root, float y) {
    auto& t = node(root, "ToastMessage", {0, y});
    t.layer = engine::SortingLayers::value("Toast");
    picture(t, "round", {7.6f, 1.1f}, {0.12f, 0.14f, 0.22f, 0.92f});  // room for two lines
    t.addComponent<UIScaleAnimation>().animatedObject = &t;
    auto& tm = t.addComponent<ToastMessage>();
    // The tone's mark at the left, the words beside it.
    tm.mark = &picture(node(t, "ToastMark", {-3.25f, 0}), ToastMessage::markPicture(ToastTone::Note), {0.72f, 0.72f},
                       palette::white, 1);
    auto& msg = node(t, "msg", {0.38f, 0});
    // Centred at 0.38 and 6.3 wide, the text runs from -2.77 to 3.53. That clears the mark, which
    // ends at -2.89, and stays inside the toast's half width of 3.8.
    text(msg, "", 18, palette::white, true).wrapWidth = 6.3f;
    tm.msg = &msg;
    t.addComponent<engine::TextFit>();  // a longer message at a larger size: the toast grows
    t.setActive(false);
    return tm;
}

GameObject& fadeIn(GameObject& root) {
    auto& fade = node(root, "FadeIn", {0, 0});
    fade.layer = engine::SortingLayers::value("Overlay");
    picture(fade, "rect", {12, 22}, palette::navy);
    fade.addComponent<FadeInScripp>();
    auto& tween = fade.addComponent<engine::TweenAlpha>();
    tween.from = 1;
    tween.to = 0;
    tween.duration = 0.6f;
    tween.playOnEnable = true;
    // Activating the object is enough to run the fade: the alpha goes from 1 to 0 in 0.6 seconds,
    // then this handler switches the object off, so the full-screen sprite does not linger and the
    // fade can be activated again.
    tween.addOnFinished(&fade, "hide", [&fade] { fade.setActive(false); });
    fade.setActive(false);
    return fade;
}

}  // namespace scenekit
