// The scene's advert manager and the screen of a playing advert: a house
// advert for the game itself, a countdown, and the close control at the end.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "engine/ui/modal.h"
#include "engine/ui/render.h"
#include "engine/ui/text_fit.h"
#include "shell/ad_manager.h"
#include "shell/advert_overlay.h"

using namespace scenekit;

void installAdverts(GameSceneParts& parts) {
    auto& gc = parts.gameController;
    auto& holder = node(parts.root, "Adverts", {0, 0});
    gc.adManager = &holder.addComponent<AdManager>();

    // Above the dialogs, the toast and the loading wait: an advert owns the screen.
    auto& overlay = node(holder, "AdvertOverlay", {0, 0});
    overlay.layer = engine::SortingLayers::value("Overlay") + 5;
    auto& backdrop = picture(node(overlay, "Backdrop", {0, 0}), "rect", {12, 22}, palette::navy);
    backdrop.raycastTarget = true;
    overlay.addComponent<engine::TextFit>().frame = &backdrop;  // larger texts keep to the screen
    picture(node(overlay, "Sky", {0, 4.2f}), "rect", {12, 9}, palette::blue, 1);
    picture(node(overlay, "Grass", {0, -1.2f}), "rect", {12, 3.2f}, palette::grass, 1);
    picture(node(overlay, "Road", {0, -1.3f}), "rect", {12, 1.1f}, palette::asphalt, 2);
    for (int i = 0; i < 5; ++i)
        picture(node(overlay, "Lane" + std::to_string(i), {-3.6f + 1.8f * static_cast<float>(i), -1.3f}), "pill",
                {0.8f, 0.1f}, palette::white, 3);
    const int cars[] = {5, 12, 30};
    for (int i = 0; i < 3; ++i)
        picture(node(overlay, "Car" + std::to_string(i), {-2.6f + 2.6f * static_cast<float>(i), -0.85f}),
                "xe_" + std::to_string(cars[i]),
                {1.7f + 0.3f * static_cast<float>(i), 1.7f + 0.3f * static_cast<float>(i)}, palette::white, 4);
    auto& badge = node(overlay, "AdBadge", {-3.8f, 7.3f});
    picture(badge, "pill", {0.9f, 0.5f}, palette::gold, 5);
    text(badge, "AD", 16, palette::ink, true).sortingOrder = 6;
    text(node(overlay, "lblTitle", {0, 4.6f}), "MERGE ROAD", 46, palette::white, true).sortingOrder = 6;
    auto& tagline = text(node(overlay, "lblTagline", {0, 3.4f}), "Merge cars, fill the road, watch the gold roll in!",
                         22, palette::white, true);
    tagline.wrapWidth = 7.4f;
    tagline.sortingOrder = 6;
    auto& play = node(overlay, "PlayNow", {0, -4.2f});
    picture(play, "button_pill", {4.6f, 1.2f}, palette::orange, 5);
    text(play, "PLAY FREE NOW", 24, palette::white, true).sortingOrder = 6;

    auto& presenter = holder.addComponent<AdvertOverlay>();
    presenter.overlay = &overlay;
    auto& countdown = node(overlay, "lblCountdown", {0, -6.4f});
    picture(countdown, "pill", {6.2f, 0.7f}, {0, 0, 0, 0.45f}, 5);  // room for "Close for your reward"
    presenter.lblCountdown = &text(countdown, "", 20, palette::white, true);
    presenter.lblCountdown->sortingOrder = 6;
    auto& top = node(overlay, "CloseLayer", {0, 0});
    top.layer = overlay.layer + 1;  // over the advert's own pictures
    auto& close = button(top, "btnAdClose", {3.75f, 7.3f}, {0.85f, 0.85f}, "button_round", palette::red,
                         [&presenter] { presenter.closeAdvert(); });
    icon(close.gameObject(), "icon_close", {0, 0.02f}, 0.42f);
    presenter.btnAdClose = &close.gameObject();
    // The keyboard too stays on the advert; Escape is its close control, once that shows.
    overlay.addComponent<engine::Modal>().cancel = &close;
    overlay.setActive(false);
}
