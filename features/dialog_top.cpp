/*
 * Fills the two leaderboard tabs with rows built from the server's answers. onEnable looks the
 * server up by its tag if it isn't set, subscribes to both answer events and calls changeTab,
 * which sends the selected tab's request and shows its group. The events carry a message and a
 * success flag; the rows themselves come from static members of ServerComunication. Either handler
 * first closes the loading cover through finishRequest and then rebuilds its list, but a failed
 * answer leaves the old rows in place.
 */
#include "features/dialog_top.h"

#include <climits>

#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_list.h"
#include "features/row_car_statistic.h"
#include "features/row_top_deder.h"
#include "server/server_comunication.h"
#include "shell/ui_controller.h"

using engine::Log;

namespace {
std::string flag(bool b) { return b ? "True" : "False"; }
}  // namespace

void DialogTop::onEnable() {
    if (!serverComunication)
        if (auto* obj = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION))
            serverComunication = obj->getComponent<ServerComunication>();
    ServerComunication::onGetTop200.subscribe(this, [this](const std::string& m, bool s) { onGetTop200(m, s); });
    ServerComunication::onGetTotalCarStatistic.subscribe(
        this, [this](const std::string& m, bool s) { onGetTotalCarStatistic(m, s); });
    // Comes after the subscriptions, so that the answer to the request it sends has a listener.
    changeTab();
}

void DialogTop::onDisable() {
    ServerComunication::onGetTop200.unsubscribe(this);
    ServerComunication::onGetTotalCarStatistic.unsubscribe(this);
    // With the events unsubscribed, no answer will reach finishRequest to close the cover, so it
    // is given up here.
    loading_.abandon(dialogLoading);
}

void DialogTop::changeTab() {
    Log::info("toggleTop " + flag(toggleTop->isOn));
    if (toggleTop->isOn) {
        reloadTopData();
        if (groupTop) groupTop->setActive(true);
        if (groupStatistic) groupStatistic->setActive(false);
    } else {
        reloadStatisticData();
        if (groupTop) groupTop->setActive(false);
        if (groupStatistic) groupStatistic->setActive(true);
    }
}

void DialogTop::reloadTopData() {
    if (!serverComunication) return;
    serverComunication->getTopDEder().start(*this);
    loading_.show(dialogLoading, *this);
}

void DialogTop::reloadStatisticData() {
    if (!serverComunication) return;
    serverComunication->getTotalCarStatistic().start(*this);
    loading_.show(dialogLoading, *this);
}

void DialogTop::finishRequest(const std::string& msg) {
    loading_.close(dialogLoading);
    // A failure in transport says why; a refused answer keeps the old rows quietly.
    if (!msg.empty() && uiController) uiController->howMessage(msg, ToastTone::Bad);
}

void DialogTop::onGetTop200(const std::string& msg, bool success) {
    Log::info("onGetTop200  success  " + flag(success));
    // On success an empty text is passed, which keeps the answer's message from being shown as an
    // error. This runs before the checks below, so an early return still closes the cover.
    finishRequest(success ? "" : msg);
    if (!success || !gridTop200 || !topRowPrefab) return;
    gridTop200->clearRows();
    std::size_t n = 0;
    std::int64_t mine = 0;
    // Without top data both n and mine stay 0: the list ends up empty and the own row hidden.
    if (const auto& top = ServerComunication::topDEderInfo) {
        n = std::min(top->success.size(), kMaxRows);
        mine = top->my_rank;
        for (std::size_t i = 0; i < n; ++i) {
            auto& row = world().instantiate(topRowPrefab, &gridTop200->content());
            if (auto* r = row.getComponent<RowTopDEder>()) {
                r->setData(static_cast<std::int32_t>(i + 1), top->success[i].name, top->success[i].deder);
                // Places count from 1 and the index from 0; my_rank is compared as a place, so
                // rank 3 marks the row at index 2.
                r->setOwn(static_cast<std::int64_t>(i + 1) == mine);
            }
        }
    }
    gridTop200->layout();
    showMyRank(mine, n);
}

void DialogTop::showMyRank(std::int64_t rank, std::size_t listed) {
    // With 200 rows listed, rank 201 brings up the own row, while rank 200 is already marked in
    // the list. Rank 0 hides the row too, even under an empty list.
    const bool outside = rank > static_cast<std::int64_t>(listed);
    myRankRow->gameObject().setActive(outside);
    if (!outside) return;
    const auto& login = ServerComunication::loginInfo;
    const float deder = gameController && gameController->playerData ? gameController->playerData->totalDEder : 0;
    // Capped before the cast to 32 bits, so a larger rank shows as 2147483647 and doesn't wrap
    // round.
    myRankRow->setData(static_cast<std::int32_t>(std::min<std::int64_t>(rank, INT32_MAX)),
                       login ? login->user.name : std::string(), deder);
    myRankRow->setOwn(true);
}

void DialogTop::onGetTotalCarStatistic(const std::string& msg, bool success) {
    finishRequest(success ? "" : msg);
    Log::info("onGetTotalCarStatistic  success  " + flag(success));
    if (!success || !gridStatistic || !carStatisticRowPrefab) return;
    gridStatistic->clearRows();
    // Without an answer to read, a default CarStatistic stands in, so the ten rows are still
    // built.
    const CarStatistic statistic =
        ServerComunication::totalCarStatistic ? ServerComunication::totalCarStatistic->data : CarStatistic{};
    for (std::int32_t carPos = 0; carPos < 10; ++carPos) {
        auto& row = world().instantiate(carStatisticRowPrefab, &gridStatistic->content());
        if (auto* r = row.getComponent<RowCarStatistic>()) r->setData(statistic, carPos);
    }
    gridStatistic->layout();
}
