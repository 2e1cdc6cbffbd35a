// The settings dialog, opened by the gear on the top bar: volume sliders and
// mute switches for music and sound, the battery saver, reduced motion and the text size.
#include <string>

#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "shell/dialog_settings.h"
#include "shell/ui_scale_animation.h"

using namespace scenekit;

namespace {

// Builds the settings dialog with local helpers for sliders, switches and captions, and binds the
// controls to a DialogSettings component. No volume or saved choice is applied here; the controls
// are left in their starting look. The gear that opens the dialog is hung on the top bar, so that
// bar has to be in the scene already.
const Color kOff = Color::hex(0xC9CED6);

engine::Slider& slider(GameObject& parent, const std::string& name, Vec2 pos, float width) {
    auto& o = node(parent, name, pos);
    picture(o, "pill", {width, 0.24f}, kOff, 1);
    auto& s = o.addComponent<engine::Slider>();
    s.hitSize = {width + 0.5f, kFingerUnits};  // a finger's room around the thin track
    s.trackWidth = width;
    s.fill = &picture(node(o, "fill", {0, 0}), "pill", {width, 0.24f}, palette::teal, 2);
    s.handle = &node(o, "handle", {0, 0});
    picture(*s.handle, "button_round", {0.55f, 0.55f}, palette::white, 3);
    return s;
}

// A switch that says what it is: grey, "OFF", with its knob on the left when
// off; green, "ON", with it on the right when on.
engine::Toggle& toggle(GameObject& parent, const std::string& name, Vec2 pos) {
    auto& o = node(parent, name, pos);
    picture(o, "pill", {1.2f, 0.62f}, kOff, 1);
    picture(node(o, "knobOff", {-0.3f, 0}), "circle", {0.5f, 0.5f}, palette::white, 2);
    text(node(o, "lblOff", {0.24f, 0.01f}), "OFF", 12, palette::ink, true).sortingOrder = 2;
    auto& on = node(o, "checkmark", {0, 0});
    picture(on, "pill", {1.2f, 0.62f}, palette::levelGreen, 3);
    picture(node(on, "knobOn", {0.3f, 0}), "circle", {0.5f, 0.5f}, palette::white, 4);
    text(node(on, "lblOn", {-0.22f, 0.01f}), "ON", 12, palette::white, true).sortingOrder = 4;
    auto& t = o.addComponent<engine::Toggle>();
    t.hitSize = {1.7f, kFingerUnits};
    t.checkmark = &on;
    on.setActive(false);
    return t;
}

// The size also decides the flag passed after the colour: true from 20 up, so for the default 22,
// and false for the 18 and 15 used below.
void caption(GameObject& parent, const std::string& name, Vec2 pos, const std::string& value, float size = 22) {
    text(node(parent, name, pos), value, size, palette::ink, size >= 20, engine::TextAlign::Left);
}

}  // namespace

void installSettings(GameSceneParts& parts) {
    auto& d = dialog(parts.root, {"DialogSettings", "SETTINGS", palette::teal, {7.6f, 11.6f}, ""});
    auto& settings = d.addComponent<DialogSettings>();
    // Rows from the top, each a finger's height apart so that no two hit areas meet.
    const float left = -3.3f, step = 1.1f;
    float y = 4.15f;
    caption(d, "lblMusic", {left, y}, "Music");
    settings.toggleMusicMute = &toggle(d, "toggleMusicMute", {2.7f, y});
    settings.sliderMusic = &slider(d, "sliderMusic", {0, y -= step}, 6.2f);
    caption(d, "lblSound", {left, y -= step}, "Sound");
    settings.toggleSoundMute = &toggle(d, "toggleSoundMute", {2.7f, y});
    settings.sliderSound = &slider(d, "sliderSound", {0, y -= step}, 6.2f);
    caption(d, "lblBatterySaver", {left, y -= step}, "Battery saver");
    settings.toggleBatterySaver = &toggle(d, "toggleBatterySaver", {2.7f, y});
    caption(d, "lblBatterySaverNote", {left, y - 0.62f}, "30 frames a second while things move", 15);
    caption(d, "lblReduceMotion", {left, y -= step + 0.45f}, "Reduce motion");
    settings.toggleReduceMotion = &toggle(d, "toggleReduceMotion", {2.7f, y});
    caption(d, "lblReduceMotionNote", {left, y - 0.62f}, "Fades in place of bounces and spins", 15);
    caption(d, "lblTextSizeCaption", {left, y -= step + 0.45f}, "Text size");
    settings.lblTextSize =
        &text(node(d, "lblTextSize", {3.3f, y}), "100 %", 22, palette::ink, true, engine::TextAlign::Right);
    settings.sliderTextSize = &slider(d, "sliderTextSize", {0, y -= step}, 6.2f);

    GameObject* bar = parts.root.findChild("TopBar");
    engine::Button* gear = nullptr;
    if (bar) {
        gear = &button(*bar, "btnSettings", {2.75f, 0.42f}, {0.85f, 0.85f}, "button_round", palette::blue,
                       [&d] { UIScaleAnimation::openDialog(&d); });
        icon(gear->gameObject(), "icon_gear", {0, 0.02f}, 0.55f);
    } else {
        engine::Log::error("Wiring: installSettings found no top bar for btnSettings");
    }
}
