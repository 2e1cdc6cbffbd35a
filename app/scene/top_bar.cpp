// The top bar: level badge and bar, the player's name, the account button,
// the gold and DEder counters.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "engine/ui/render.h"
#include "engine/ui/text_fit.h"
#include "shell/ui_controller.h"

using namespace scenekit;

namespace {
// A counter's number grows with the text size only as far as its pill holds it, past its icon.
void fitInPill(engine::GameObject& pill, engine::Sprite& back, engine::Label& number) {
    // Keeps the number from breaking into a second line. The fit component goes on the pill, not
    // on the label, and measures against the pill's background sprite.
    number.oneLine = true;
    pill.addComponent<engine::TextFit>().frame = &back;
}
}  // namespace

void installTopBar(GameSceneParts& parts) {
    auto& gc = parts.gameController;
    auto& ui = parts.uiController;
    // installSettings finds this object by the name "TopBar" to add its gear, so the name must
    // stay and this function has to run first. Positions below are relative to the bar's centre.
    auto& bar = node(parts.root, "TopBar", {0, 7.05f});
    bar.layer = engine::SortingLayers::value("UI");
    picture(bar, "rect", {9.2f, 1.9f}, palette::navy);
    auto& badge = node(bar, "LevelBadge", {-3.75f, 0.42f});
    picture(badge, "button_round", {0.9f, 0.9f}, palette::gold);
    icon(badge, "icon_star", {0, 0.02f}, 0.7f, Color::hex(0xFFE58A));
    ui.lblLevel = &text(node(badge, "lblLevel", {0, 0.02f}), "1", 20, palette::ink, true);
    ui.lblUserName =
        &text(node(bar, "lblUserName", {-3.15f, 0.6f}), "Player", 20, palette::white, true, engine::TextAlign::Left);
    // With a width of 3.0 its left end is at -3.15, in line with the player's name above.
    auto& levelBack = node(bar, "LevelBar", {-1.65f, 0.2f});
    picture(levelBack, "pill", {3.0f, 0.26f}, palette::navyLight);
    // Lies exactly over the grey bar at the same size; progress is shown through fillAmount, and 0
    // leaves it empty at the start.
    ui.imgLevelBar = &picture(node(levelBack, "imgLevelBar", {0, 0}), "pill", {3.0f, 0.26f}, palette::levelGreen, 1);
    ui.imgLevelBar->fillAmount = 0;

    // Leaves room for the settings gear at x = 2.75, which ends 0.2 before this button.
    auto& account = button(bar, "btnAccount", {3.8f, 0.42f}, {0.85f, 0.85f}, "button_round", palette::teal,
                           [&ui] { ui.openDialogMenu(); });
    icon(account.gameObject(), "icon_person", {0, 0.02f}, 0.5f);

    // The two pills, 3.8 wide at -2.1 and 2.1, leave 0.4 between them. The coin at -1.6 and the
    // advert button at 1.6 take the ends, with the number between.
    auto& goldPill = node(bar, "GoldPill", {-2.1f, -0.5f});
    auto& goldBack = picture(goldPill, "pill", {3.8f, 0.62f}, palette::navyLight);
    icon(goldPill, "icon_coin", {-1.6f, 0}, 0.58f, palette::white);
    gc.lblTotalGold = &text(node(goldPill, "lblTotalGold", {0.15f, 0}), "0", 22, palette::gold, true);
    fitInPill(goldPill, goldBack, *gc.lblTotalGold);
    // Gold for an advert, from the counter itself.
    auto& more = button(goldPill, "btnGoldForAd", {1.6f, 0}, {0.56f, 0.56f}, "button_round", palette::orange,
                        [&ui] { ui.openDialogWatchAdForGold(); });
    icon(more.gameObject(), "icon_play", {0.03f, 0.01f}, 0.28f);

    auto& dederPill = node(bar, "DEderPill", {2.1f, -0.5f});
    auto& dederBack = picture(dederPill, "pill", {3.8f, 0.62f}, palette::navyLight);
    icon(dederPill, "icon_diamond", {-1.6f, 0}, 0.58f, palette::white);
    auto& dederLabel = text(node(dederPill, "lblTotalDEder", {0.15f, 0}), "0.00000", 22, palette::diamond, true);
    fitInPill(dederPill, dederBack, dederLabel);
    // Both controllers point to this one label, so a text written by either shows in the same
    // place. Whoever replaces the label must update both pointers.
    gc.lblTotalDEder = &dederLabel;
    ui.lblTotalDEder = &dederLabel;
}
