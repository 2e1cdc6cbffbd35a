#pragma once
// The hub of the game scene: the live record, the board, the road, the gold
// tick and the balance tables every other part reads.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/player_data.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "server/records.h"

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
    static constexpr std::int32_t carPriceRate = 4;
    static constexpr std::int32_t rewardRate = 1500;
    static constexpr std::array<std::int32_t, 31> expTable = {
        50,      100,     160,     256,     409,      655,      1048,     1677,     2684,    4294,   6871,
        10995,   17592,   28147,   45035,   72057,    115292,   184467,   295147,   472236,  755578, 1208925,
        1934281, 3094850, 4951760, 7922816, 12676506, 20282409, 32451855, 51922968, 83076749};
    static constexpr std::array<std::int64_t, 31> carPriceTable = {
        100,        210,         441,         926,         1944,         4084,         8576,        18010,
        37822,      79428,       166798,      350277,      735582,       1544723,      3243919,     6812231,
        14305686,   30041942,    63088079,    132484966,   278218429,    584258701,    1226943274,  2576580875,
        5410819838, 11362721659, 23861715484, 50109602517, 105230165286, 220983347100, 464065028911};
    static constexpr std::array<std::int64_t, 30> carPowerTable = {
        1,       3,       7,        15,       32,       68,        143,       301,       633,        1330,
        2793,    5866,    12319,    25870,    54327,    114087,    239583,    503125,    1056563,    2218783,
        4659445, 9784835, 20548154, 43151124, 90617361, 190296459, 399622564, 839207385, 1762335509, 3700904569};
    static constexpr std::array<std::int32_t, 13> defaultSpinRate = {5000000, 4000000, 990000, 1500, 1500, 1500, 1500,
                                                                     1500,    1500,    250,    250,  250,  250};
    static inline std::array<std::int32_t, 13> spinRate = defaultSpinRate;
    static constexpr std::array<std::int32_t, 10> dederRate = {25, 25, 20, 15, 7, 3, 2, 1, 1, 1};
    static constexpr std::array<float, 10> dederSpinReward = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                                              0.6f, 0.7f, 0.8f, 0.9f, 1.0f};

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
    void onCarMerge(int carID, bool success);
    void onTransferDEder(const std::string& msg, bool success);
    // VIP cars: a new one of level carID (31 to 40), its identifier and lifetime.
    void addVipCarToInventory(std::int32_t carID);
    std::string GetUniqueID() const;
    static std::int64_t vipLifeTimeInSeconds(std::int32_t carID);
    // The DEder tick of the VIP cars, run by the gold tick, and their lifetime check.
    void checkDEderSchedule();
    void verifyVipCarLifeTime();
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
    bool gameLoaded_ = false;
};
