#pragma once
// The leaderboards: the top DEder holders and the count of VIP cars of each
// level; each tab asks the server afresh when it is selected.
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "shell/loading_cover.h"

class GameController;
class RowTopDEder;
class ServerComunication;
class UIController;
namespace engine {
class ScrollList;
class Toggle;
}  // namespace engine

class DialogTop : public engine::Component {
public:
    static constexpr std::size_t kMaxRows = 200;

    ServerComunication* serverComunication = nullptr;  // found by its tag
    engine::GameObject* dialogLoading = nullptr;
    engine::ScrollList* gridTop200 = nullptr;
    engine::ScrollList* gridStatistic = nullptr;
    engine::World::Template topRowPrefab;
    engine::World::Template carStatisticRowPrefab;
    engine::GameObject* groupTop = nullptr;
    engine::GameObject* groupStatistic = nullptr;
    engine::Toggle* toggleTop = nullptr;
    engine::Toggle* toggleStatistic = nullptr;
    UIController* uiController = nullptr;  // for the toast of a failed request
    // Under the list: the player's own place when the list does not reach it.
    RowTopDEder* myRankRow = nullptr;
    GameController* gameController = nullptr;  // the player's DEder for that row
    MERGEROAD_REQUIRES(dialogLoading, gridTop200, gridStatistic, groupTop, groupStatistic, toggleTop, toggleStatistic,
                       uiController, myRankRow, gameController)

    // Opening the dialog loads the selected tab.
    void onEnable() override;
    void onDisable() override;

    void changeTab();
    void reloadTopData();
    void reloadStatisticData();
    void onGetTop200(const std::string& msg, bool success);
    void onGetTotalCarStatistic(const std::string& msg, bool success);

private:
    void finishRequest(const std::string& msg);
    // The own row under the list when the rank is past the `listed` rows; hidden otherwise.
    void showMyRank(std::int64_t rank, std::size_t listed);
    LoadingCover loading_;
};
