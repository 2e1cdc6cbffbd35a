/*
 * Rebuilds the list of referred players from the login record held in memory, without a new
 * request. Opening and switching tiers both run onTierSwitch, which clears the list and then
 * appends the rows of each tier whose toggle is on.
 */
#include "features/refferal_program_submenu.h"

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_list.h"
#include "features/row_refferal_user.h"
#include "server/server_comunication.h"

void RefferalProgramSubmenu::onTierSwitch() {
    if (!gridUserList || !rowRefferalUserPrefab) return;
    // Cleared before the login is checked, so that without a login the list ends up empty.
    gridUserList->clearRows();
    const auto& login = ServerComunication::loginInfo;
    if (!login) return;
    const auto& referred = login->user.totalref_deder;
    auto addRow = [this](const RefferalUserInfo& entry) {
        auto& row = world().instantiate(rowRefferalUserPrefab, &gridUserList->content());
        // Only the e-mail and amount are set here; the row works out its running number in its own
        // start.
        if (auto* r = row.getComponent<RowRefferalUser>()) r->setData(entry.email, entry.total_coin);
    };
    if (toggleTier1 && toggleTier1->isOn && !referred.level1.empty()) {
        for (const auto& entry : referred.level1) addRow(entry);
        gridUserList->layout();
    }
    if (toggleTier2 && toggleTier2->isOn && !referred.level2.empty()) {
        for (std::size_t i = 0; i < referred.level2.size(); ++i) {
            engine::Log::info("ServerComunication.loginInfo.user.totalref_deder.level2[" + std::to_string(i) +
                              "].email  " + referred.level2[i].email);
            addRow(referred.level2[i]);
        }
        gridUserList->layout();
    }
}
