#pragma once
// The hub of the game scene: the live record, the board, the road, the gold
// tick and the balance tables every other part reads.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "records/balance.h"
#include "records/player_data.h"
#include "records/server_records.h"

class CarInSlot;
class CarOnRoad;
class AdManager;
class ServerComunication;
class UIController;
class DialogTutorial;
namespace engine {
class Label;
}

class GameController : public engine::Component {
public:
    // ---- balance tables (class-level; only spinRate is ever rewritten) ----
    static constexpr std::int32_t carPriceRate = balance::carPriceRate;
    static constexpr std::int32_t rewardRate = balance::rewardRate;
    static constexpr auto expTable = balance::expTable;
    static constexpr auto carPriceTable = balance::carPriceTable;
    static constexpr auto carPowerTable = balance::carPowerTable;
    static constexpr auto defaultSpinRate = balance::defaultSpinRate;
    static inline std::array<std::int32_t, 13> spinRate = defaultSpinRate;
    static constexpr auto dederRate = balance::dederRate;
    static constexpr auto dederSpinReward = balance::dederSpinReward;

    // Adopts the server's spin weights: at most 13 pieces; a piece that is not
    // a decimal integer leaves its weight; a list whose sum is not positive is
    // not adopted. Returns whether anything was adopted.
    static bool applySpinPercent(const std::string& spinPercent);

    // ---- instance fields, as the scene binds them ----
    bool isDragCar = false;
    bool canGenerateCar = false;
    engine::GameObject* currentDraggingCar = nullptr;
    std::int32_t playerLevel = 0;
    engine::GameObject* startingPoint = nullptr;
    engine::GameObject* gridCarInSlot = nullptr;
    engine::GameObject* unlockNewCarScreen = nullptr;
    engine::GameObject* mergeCarAnimation = nullptr;
    engine::GameObject* buttonPurchaseCar = nullptr;
    std::shared_ptr<PlayerData> playerData;
    std::vector<CarInSlot*> listCarInSlot;
    std::vector<CarOnRoad*> listCarOnRoad;
    AdManager* adManager = nullptr;
    ServerComunication* serverComunication = nullptr;
    engine::GameObject* dialogLoading = nullptr;
    UIController* uiController = nullptr;
    DialogTutorial* dialogTutorial = nullptr;
    engine::Label* lblTotalGold = nullptr;
    engine::Label* lblTotalDEder = nullptr;
    engine::Label* lblTotalDEderInSpin = nullptr;
    engine::Label* lblTotalDEderInShop = nullptr;
    engine::Label* lblTotalGoldPerSec = nullptr;
    engine::Label* lblGoldAdded = nullptr;
    engine::Label* lblGoldInShop = nullptr;
    std::string unixTimeString;
    // The server's time at the time service's last answer, on the monotonic
    // clock. Class-level, so a new game scene in the same run keeps it.
    static inline std::optional<engine::AnchoredClock::Anchor> serverTimeAnchor;
    // ---- board wiring, bound by the scene ----
    engine::World::Template carInslotPrefab;
    engine::World::Template carOnRoadPrefab;

    GameController();

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onApplicationPause(bool pauseStatus) override;

    void loadSavedDataToScene();
    void onLogout(const std::string& msg, bool success);
    // The logout of the account menu: the last record reaches the server first
    // (the wait is bounded), then the logout request revokes the token. When
    // the save does not land the player is told and stays; a second logout()
    // then goes ahead without it. `onFailed` runs when the logout does not
    // happen (the guest logout puts the guest's credentials back).
    void logout(std::function<void()> onFailed = {});
    bool loggingOut() const { return logoutStep_ != LogoutStep::None; }
    static constexpr float kLogoutSaveWaitSeconds = 10;
    void updatePlayerCurrentGold();
    void updateSavedCarInSlotList();
    void saveData(const std::string& msg);
    void onGameSaved(const std::string& msg, bool success);

    // The gold tick every 3 seconds.
    void addGoldSchedule();
    std::int64_t getTotalGoldPerSec() const;
    void updateTextGoldPerSecond();
    void updatePlayerCurrentDEder();
    void setCarPurchaseButton();
    void onGetRealTime(const std::string& timeString, bool success);
    // The earnings while away, settled against the server time in unixTimeString.
    void calculateOfflineValue();
    // The game's "now" for stamps and lifetimes: the device clock put right by
    // the last server time and carried on from it; the device clock until the
    // time service has answered once.
    engine::AnchoredClock gameClock() const;
    void onCarMerge(int carID, bool success);
    void onTransferDEder(const std::string& msg, bool success);
    // VIP cars: a new one of level carID (31 to 40), its identifier and lifetime.
    void addVipCarToInventory(std::int32_t carID);
    std::string GetUniqueID() const;
    static std::int64_t vipLifeTimeInSeconds(std::int32_t carID);
    // The DEder tick of the VIP cars, run by the gold tick, and their lifetime check.
    void checkDEderSchedule();
    void verifyVipCarLifeTime();
    // Pays every VIP car its DEder for the time away; returns what was paid.
    float addOfflineDEder();
    void removeExpiredVipCar(const std::string& carUniqueID);
    // A toast for the VIP cars (their levels) whose time ran out, so that none leaves without a word.
    void announceExpiredVipCars(const std::vector<std::int32_t>& levels);
    void refreshVipCarList();
    static float sixDecimalRate(float dederPerSecond);

    // ---- board (game_controller_board.cpp) ----
    bool addCarToInventory(std::int32_t carID);
    void refreshCarSlotGrid();
    CarInSlot* getCarFromSlotNumber(std::int32_t slotNumber);
    std::int64_t getHighestCarPower() const;
    void resetCarInSlotAlpha();
    void sellCar(CarInSlot& carInSlot);
    void unlockCar(std::int32_t carID);
    MergeCarAPI requestMergeCar(std::int32_t carID);

    // ---- road (game_controller_road.cpp) ----
    void generateCar(CarInSlot& carInSlot);
    void initCarOnRoadFromSave(CarInSlot* carInSlot);
    bool hasCarOnRoad(std::int32_t slotNumber) const;
    void removeOnRoadCar(CarInSlot& carInSlot);
    void addObjectToCarOnRoadList(CarOnRoad& car);
    void removeObjectFromCarOnRoadList(CarOnRoad& car);
    void checkCarOnRoadToEnableGetBackButton();
    void playAddGoldAnimation(std::int64_t amount);
    void hideAddGoldAnimation();

    bool gameLoaded() const { return gameLoaded_; }
    // Raised at the end of start, once the record is in the scene and the
    // server client is found; the screen controller's start waits for it.
    engine::Event<> onStarted;

private:
    // unixTimeString as whole seconds; nothing when it is not a whole number.
    std::optional<std::int64_t> serverSeconds() const;
    enum class LogoutStep { None, Saving, Revoking };
    void sendLogout();
    void logoutFailed(const std::string& message);

    bool gameLoaded_ = false;
    LogoutStep logoutStep_ = LogoutStep::None;
    bool logoutWithoutSave_ = false;
    bool unsentSaveMarked_ = false;  // the player confirmed leaving an unsaved game
    std::function<void()> onLogoutFailed_;
};
