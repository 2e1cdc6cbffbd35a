#pragma once
// Small builders shared by the scene files, so that a layout reads like one.
// World units: the camera shows 9 units across and 16 down on the 450 × 800
// design screen, y up, the origin in the middle.
#include <functional>
#include <string>

#include "app/palette.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text_input.h"

class ToastMessage;

namespace scenekit {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// The drawing layers both scenes use, bottom to top.
void defineLayers();
// The main camera, fitted to the scene's width.
GameObject& camera(engine::World& world);

// The least a control's hit area spans either way, in world units: 44 points on a
// phone 390 points wide, which shows the 9 units across.
inline constexpr float kFingerUnits = 1.02f;
// `size` grown where it is narrower than a finger.
Vec2 fingerSized(Vec2 size);

GameObject& node(GameObject& parent, const std::string& name, Vec2 pos);
engine::Sprite& picture(GameObject& o, const std::string& name, Vec2 size, Color color = {}, int order = 0);
engine::Label& text(GameObject& o, const std::string& value, float size, Color color, bool bold = false,
                    engine::TextAlign align = engine::TextAlign::Center);
// A button showing `art` at `size`; its hit area is at least a finger's (fingerSized).
engine::Button& button(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& art,
                       Color color, std::function<void()> onClick);
// A pill button with a caption.
engine::Button& captionButton(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size,
                              const std::string& caption, Color color, std::function<void()> onClick);
GameObject& icon(GameObject& parent, const std::string& art, Vec2 pos, float size, Color color = palette::white);
// A one-line text field with its placeholder; a Standard one named for an
// e-mail address ("inputEmail", "ipEmail") asks for the e-mail keyboard.
using FieldType = engine::TextInput::InputType;
engine::TextInput& textField(GameObject& parent, const std::string& name, Vec2 pos, float width,
                             const std::string& placeholder, FieldType type = FieldType::Standard);

// An on/off switch (a tab): a dim pill, a bright one with a bar under the caption while on, and its caption.
engine::Toggle& toggle(GameObject& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& caption,
                       Color color, bool on);
// A clipped list of rows, each `rowHeight` apart, scrolled by drag and wheel.
engine::ScrollList& scrollList(GameObject& parent, const std::string& name, Vec2 pos, Vec2 viewport, float rowHeight);

struct DialogLook {
    std::string name;
    std::string title;
    Color accent;
    Vec2 size;
    std::string art;          // a big picture in the middle of the empty body
    bool closeButton = true;  // a popup that closes itself goes without
};

// A dialog: a dim backdrop and a panel that catch the pointer, a coloured
// header with the title, a close button unless the look has none (by default
// the closing animation), the scale animation, hidden until opened.
GameObject& dialog(GameObject& root, const DialogLook& look, std::function<void()> onClose = {});
// Turns the object clockwise, a whole turn every `secondsPerTurn`, whenever it shows.
void turning(GameObject& o, float secondsPerTurn);
// A full-screen wait with a turning spinner and a caption, hidden until opened.
GameObject& waitingOverlay(GameObject& root, const std::string& name, const std::string& caption);
// The toast at the bottom of the screen, hidden until shown.
ToastMessage& toast(GameObject& root, float y);
// The fade-in overlay, hidden until activated.
GameObject& fadeIn(GameObject& root);

}  // namespace scenekit
