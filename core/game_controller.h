#pragma once
// The hub of the game scene: the live record, the board, the road, the gold
// tick and the balance tables every other part reads. The rules of the time
// away, the VIP cars, the server's time and the logout are classes of their
// own that it calls; the dialogs show the balances from onBalanceChanged.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/balances.h"
#include "core/logout_flow.h"
#include "core/offline_settlement.h"
#include "core/server_time_anchor.h"
#include "core/vip_car_ticks.h"
#include "engine/core/clock.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "records/balance.h"
#include "records/player_data.h"
#include "records/server_records.h"
#include "server/server_comunication.h"

class CarInSlot;
class CarOnRoad;
class AdManager;
class UIController;
class DialogTutorial;
namespace engine {
class Label;
}

class GameController : public engine::Component, private LogoutFlow::Host {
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
    engine::Label* lblTotalGoldPerSec = nullptr;
    engine::Label* lblGoldAdded = nullptr;
    MERGEROAD_REQUIRES(startingPoint, gridCarInSlot, unlockNewCarScreen, buttonPurchaseCar, adManager, dialogLoading,
                       uiController, dialogTutorial, lblTotalGold, lblTotalDEder, lblTotalGoldPerSec, lblGoldAdded)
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
    bool loggingOut() const { return logout_.step() != LogoutFlow::Step::None; }
    static constexpr float kLogoutSaveWaitSeconds = static_cast<float>(LogoutFlow::kSaveWaitSeconds);
    // The balances as the record holds them, raised by onBalanceChanged whenever
    // they are shown anew: every dialog that shows one sets its own label.
    Balances balances() const { return {playerData->totalGold, playerData->totalDEder}; }
    engine::Event<const Balances&> onBalanceChanged;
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
    // An answer is trusted when it is a whole number of seconds, not before
    // the game existed, and not earlier than the newest stamp of the record
    // (unless the device's clock agrees with it: the stamps are what is wrong).
    // Anything else settles nothing and the time is asked again.
    void onGetRealTime(const std::string& timeString, bool success);
    // The earnings while away, settled against the server time in unixTimeString.
    void calculateOfflineValue();
    // The game's "now" for stamps and lifetimes: the device clock put right by
    // the last server time and carried on from it. Until the time service has
    // answered it runs on from the newest stamp of the record (or the device's
    // clock when that is earlier), so a device clock set ahead runs no VIP car out.
    engine::AnchoredClock gameClock() const;
    // From every start and return from pause until a trusted time settles the
    // time away: the ticks then move the paid-up-to stamps only by the seconds
    // they pay, so the settlement pays the time away once.
    bool awaitingTrustedTime() const { return timeAway_.awaiting(); }
    static constexpr float kLongestTimeBackoff = 60;
    static constexpr std::int64_t kEarliestServerTime = ServerTimeAnchor::kEarliestServerTime;
    void onCarMerge(int carID, bool success);
    void onTransferDEder(const std::string& msg, bool success);
    // The server's balance, with what the board earned (or spent) since the
    // report it answers on top as a forecast; never below zero.
    void onDEderBalance(double balance, double reported);
    // VIP cars: a new one of level carID (31 to 40), its identifier and lifetime.
    void addVipCarToInventory(std::int32_t carID);
    std::string GetUniqueID() const;
    static std::int64_t vipLifeTimeInSeconds(std::int32_t carID) { return VipCarTicks::lifeTimeInSeconds(carID); }
    // The DEder tick of the VIP cars, run by the gold tick, and their lifetime check.
    void checkDEderSchedule();
    void verifyVipCarLifeTime();
    // Pays every VIP car its DEder for the time away.
    using OfflineDEder = VipCarTicks::OfflineDEder;
    OfflineDEder addOfflineDEder();
    void removeExpiredVipCar(const std::string& carUniqueID);
    // A toast for the VIP cars (their levels) whose time ran out, so that none leaves without a word.
    void announceExpiredVipCars(const std::vector<std::int32_t>& levels);
    void refreshVipCarList();
    static float sixDecimalRate(float dederPerSecond) { return VipCarTicks::sixDecimalRate(dederPerSecond); }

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
    // ---- the time away (game_controller_time.cpp) ----
    void beginTimeAway();
    void askForTime();
    void askForTimeLater(bool networkDown);
    void onRequestAnswered();
    // ---- the logout flow's doings ----
    void showLogoutWait() override;
    void closeLogoutWait(const std::string& message) override;
    void saveBeforeLogout() override;
    void sendLogout() override;
    void finishLogout() override;

    bool gameLoaded_ = false;
    bool unsentSaveMarked_ = false;  // the unsent-save mark of the preferences, as last written
    LogoutFlow logout_{*this};
    ServerTimeAnchor timeAnchor_{serverTimeAnchor};
    OfflineSettlement timeAway_;
    VipCarTicks vipCars_;
    std::optional<ServerComunication::RequestTask> timeRequest_;
    float timeBackoff_ = 0;
    std::uint64_t timeRetry_ = 0;
    bool timeNetworkDown_ = false;
};
