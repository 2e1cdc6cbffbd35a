// The bottom bar: the four main buttons.
#include <functional>

#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "engine/ui/render.h"
#include "shell/ui_controller.h"

using namespace scenekit;

// Lays a plate along the bottom of the scene and builds four buttons on it from one table, whose
// rows give the name, caption, art, colour and dialog to open. A press calls the matching open
// method of the UIController, which the handlers hold by reference, so it has to outlive the
// buttons.
void installBottomBar(GameSceneParts& parts) {
    auto& ui = parts.uiController;
    auto& bottom = node(parts.root, "BottomBar", {0, 0});
    bottom.layer = engine::SortingLayers::value("UI");
    picture(node(bottom, "Nav", {0, -6.95f}), "rect", {9.2f, 2.3f}, palette::navy);
    struct Nav {
        const char* name;
        const char* caption;
        const char* art;
        Color color;
        std::function<void()> open;
    };
    const Nav navs[] = {
        {"btnSpin", "SPIN", "icon_wheel", palette::pink, [&ui] { ui.openDialogSpin(); }},
        {"btnShop", "SHOP", "icon_shop", palette::blue, [&ui] { ui.openDialogShop(); }},
        {"btnTop", "TOP", "icon_trophy", palette::purple, [&ui] { ui.openDialogTop(); }},
        {"btnMenu", "MENU", "icon_person", palette::teal, [&ui] { ui.openDialogMenu(); }},
    };
    for (int i = 0; i < 4; ++i) {
        // Centres fall at -3.3, -1.1, 1.1 and 3.3, so buttons 1.9 wide leave gaps of 0.3.
        const float x = -3.3f + 2.2f * static_cast<float>(i);
        auto& b = button(bottom, navs[i].name, {x, -6.7f}, {1.9f, 1.35f}, "button", navs[i].color, navs[i].open);
        icon(b.gameObject(), navs[i].art, {0, 0.17f}, 0.72f);
        text(node(b.gameObject(), "lblCaption", {0, -0.43f}), navs[i].caption, 15, palette::white, true);
    }
}
