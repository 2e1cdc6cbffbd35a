// The account menu's referral programme: the players referred, by tier.
#include "app/scene/account_menu.h"
#include "app/scene/installers.h"
#include "core/game_controller.h"
#include "features/dialog_menu.h"
#include "features/refferal_program_submenu.h"
#include "features/row_refferal_user.h"

using namespace scenekit;

namespace {
// The rows and the list are both given this height, so that they agree on the spacing.
constexpr float kRowHeight = 0.8f;

GameObject& referredRow(engine::World& world, GameObject* parent) {
    auto& row = listRow(world, parent, "RowRefferalUser", kRowHeight);
    auto& r = row.addComponent<RowRefferalUser>();
    r.lblNo = &text(node(row, "lblNo", {-3.1f, 0}), "", 17, palette::navyLight, true);
    r.lblEmail = &text(node(row, "lblEmail", {-2.55f, 0}), "", 17, palette::ink, false, engine::TextAlign::Left);
    r.lblDEder = &text(node(row, "lblDEder", {3.4f, 0}), "", 17, palette::blue, true, engine::TextAlign::Right);
    return row;
}
}  // namespace

void installReferralProgram(GameSceneParts& parts) {
    DialogMenu* menu = accountMenu(parts);
    // Without the account menu there is nothing to hang the submenu on, so nothing is built; this
    // is why the menu's installer has to run earlier.
    if (!menu) {
        return;
    }
    auto [object, bg] = submenu(*menu, "RefferalProgramSubmenu", "REFERRALS");
    menu->refferalProgramMenu = &object;
    auto& referral = object.addComponent<RefferalProgramSubmenu>();
    referral.gameController = &parts.gameController;
    // Each tier on its own; both on at first, tier 1 rows first.
    referral.toggleTier1 = &toggle(bg, "toggleTier1", {-1.8f, 3.4f}, {3.4f, 0.8f}, "TIER 1", palette::pink, true);
    referral.toggleTier2 = &toggle(bg, "toggleTier2", {1.8f, 3.4f}, {3.4f, 0.8f}, "TIER 2", palette::purple, true);
    // Unlike the leaderboard's tabs, neither toggle releases the other, so both may be on, or both
    // off. The new value is dropped: either press leads to the same onTierSwitch().
    for (auto* t : {referral.toggleTier1, referral.toggleTier2})
        t->onValueChanged.subscribe(&referral, [&referral](bool) { referral.onTierSwitch(); });
    auto& header = node(bg, "Columns", {0, 2.6f});
    // The captions use the same x and alignment as the labels in referredRow(), so moving a column
    // means changing both places.
    text(node(header, "lblNo", {-3.1f, 0}), "No.", 14, palette::navyLight, true);
    text(node(header, "lblEmail", {-2.55f, 0}), "E-MAIL", 14, palette::navyLight, true, engine::TextAlign::Left);
    text(node(header, "lblDEder", {3.4f, 0}), "DEDER", 14, palette::navyLight, true, engine::TextAlign::Right);
    // Runs from 2.25 down to -4.65, which keeps it under the captions at 2.6.
    referral.gridUserList = &scrollList(bg, "gridUserList", {0, -1.2f}, {7.4f, 6.9f}, kRowHeight);
    referral.rowRefferalUserPrefab = [](engine::World& w, GameObject* under) -> GameObject& {
        return referredRow(w, under);
    };
}
