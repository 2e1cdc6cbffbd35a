/*
 * Runs the game scene: it lays the board out from the logged-in player's record, then every three
 * seconds pays gold, ages the VIP cars and saves to the local file and the server. playerData is
 * the state that everything here reads and changes; a change of balance is followed by
 * updatePlayerCurrentGold or updatePlayerCurrentDEder, which refresh the label and announce the
 * new figures. Server answers arrive through ServerComunication's static events, held only while
 * the component is enabled. start has to fill the board before it shows rates, and it sets
 * gameLoaded_ near its end so that a resume can count the time away.
 */
#include "core/game_controller.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/button_purchase_car.h"
#include "core/car_in_slot.h"
#include "core/car_on_road.h"
#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/class_level_state.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/core/physics.h"
#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "features/your_car_sub_menu.h"
#include "server/server_comunication.h"
#include "shell/ad_manager.h"
#include "shell/dialog_tutorial.h"
#include "shell/game_sounds.h"
#include "shell/sound_manager.h"
#include "shell/toast_message.h"

namespace {
// The bool exists only to make the add call run during static initialisation. The registered
// function puts the static spin weights back to their defaults, so weights set for one account do
// not outlast a reset of class-level state.
[[maybe_unused]] const bool kSpinRateRegistered = engine::ClassLevelState::add(
    "GameController::spinRate", [] { GameController::spinRate = GameController::defaultSpinRate; });
[[maybe_unused]] const bool kServerTimeAnchorRegistered =
    engine::ClassLevelState::add("GameController::serverTimeAnchor", [] { GameController::serverTimeAnchor.reset(); });
}  // namespace
#include "shell/ui_controller.h"

using engine::Log;

namespace {

// Empty pieces are kept, so a piece's position always matches its index in the weights: "5,,7"
// gives "5", "" and "7". An empty text gives one empty piece, not an empty list.
std::vector<std::string> splitAtComma(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        // For the last piece comma is npos, and npos - start is still longer than what remains, so
        // substr stops at the end of the text.
        pieces.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

}  // namespace

// Works on a copy of the weights and assigns it only at the end, so a rejected list leaves
// spinRate as it was. A piece that is missing or not an integer keeps the previous weight at its
// index: "10,x,30" changes the first and third weights and leaves the second and all later ones.
// False is returned only when the resulting sum is not positive.
bool GameController::applySpinPercent(const std::string& spinPercent) {
    auto candidate = spinRate;
    auto pieces = splitAtComma(spinPercent);
    if (pieces.size() > candidate.size()) {
        Log::warning("spin_percent has " + std::to_string(pieces.size()) + " pieces; using the first 13");
        pieces.resize(candidate.size());
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::int32_t value = 0;
        if (!engine::parseInteger(pieces[i], value)) {
            Log::warning("spin_percent piece " + std::to_string(i) + " is not a decimal integer: \"" + pieces[i] +
                         "\"");
            continue;
        }
        candidate[i] = value;
        Log::info("spinRate: " + std::to_string(value));
    }
    // The 64-bit start value makes accumulate add in 64 bits; with a plain 0, two weights near
    // 2147483647 would already overflow the sum.
    const std::int64_t sum = std::accumulate(candidate.begin(), candidate.end(), std::int64_t{0});
    if (sum <= 0) {
        Log::warning("spin_percent weights do not sum to a positive number; keeping the previous weights");
        return false;
    }
    spinRate = candidate;
    return true;
}

// Starts with an empty record, so playerData can be dereferenced before a saved game has been
// loaded.
GameController::GameController() : playerData(std::make_shared<PlayerData>()) {}

void GameController::onEnable() {
    // The interval must agree with the factor 3 in addGoldSchedule, which pays for the seconds
    // between two ticks. The first tick comes after three seconds, not at once.
    invokeRepeating([this] { addGoldSchedule(); }, 3.0f, 3.0f);
    ServerComunication::onGameSaved.subscribe(this, [this](const std::string& m, bool s) { onGameSaved(m, s); });
    ServerComunication::onLogout.subscribe(this, [this](const std::string& m, bool s) { onLogout(m, s); });
    ServerComunication::onCarMerge.subscribe(this, [this](int id, bool s) { onCarMerge(id, s); });
    ServerComunication::onGetTransferredDEder.subscribe(
        this, [this](const std::string& m, bool s) { onTransferDEder(m, s); });
    ServerComunication::onGetRealTime.subscribe(this, [this](const std::string& t, bool s) { onGetRealTime(t, s); });
    ServerComunication::onRequestAnswered.subscribe(this, [this] { onRequestAnswered(); });
    ServerComunication::onDEderBalance.subscribe(this, [this](double b, double r) { onDEderBalance(b, r); });
}

// Mirrors onEnable: an event subscribed there needs its unsubscribe here. The events are static
// and outlive the scene, and their callbacks capture this, so one left behind would run on a
// destroyed controller.
void GameController::onDisable() {
    cancelInvoke();
    timeRetry_ = 0;
    ServerComunication::onGameSaved.unsubscribe(this);
    ServerComunication::onLogout.unsubscribe(this);
    ServerComunication::onCarMerge.unsubscribe(this);
    ServerComunication::onGetTransferredDEder.unsubscribe(this);
    ServerComunication::onGetRealTime.unsubscribe(this);
    ServerComunication::onRequestAnswered.unsubscribe(this);
    ServerComunication::onDEderBalance.unsubscribe(this);
}

void GameController::start() {
    if (auto* obj = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION))
        serverComunication = obj->getComponent<ServerComunication>();
    const auto step = MyConstant::getTutorialStep();
    if (step <= DialogTutorial::kLastStep && dialogTutorial) dialogTutorial->gameObject().setActive(true);
    Log::info("MyConstant.getTutorialStep()  " + std::to_string(step));
    listCarOnRoad.clear();
    // Comes before the label updates below, because they show the balances of the loaded record
    // and the summed rate of the cars put back on the road.
    loadSavedDataToScene();
    updatePlayerCurrentGold();
    updatePlayerCurrentDEder();
    updateTextGoldPerSecond();
    setCarPurchaseButton();
    if (serverComunication) serverComunication->getTransferredDEder().start(*this);
    if (adManager) adManager->RequestAndLoadRewardedAd();
    // Until this is set, onApplicationPause ignores a resume. Loading has already called
    // beginTimeAway for this start, so an early resume must not begin it a second time.
    gameLoaded_ = true;
    onStarted.raise();
}

void GameController::loadSavedDataToScene() {
    if (ServerComunication::onlinePlayerData) {
        Log::info("*** Load Save Data From Server ***");
        // Takes over the pointer, not a copy: from here on, changes to playerData are also seen
        // through onlinePlayerData.
        playerData = ServerComunication::onlinePlayerData;
        // The record names its account, so that this device's file can stand in
        // for a cloud save the server lost.
        if (ServerComunication::loginInfo && !ServerComunication::loginInfo->user.email.empty())
            playerData->playerEmail = ServerComunication::loginInfo->user.email;
        // The server's balance, not the saved one: a save may hold DEder the server never allowed.
        if (!std::isnan(ServerComunication::loginDEder))
            playerData->totalDEder = static_cast<float>(ServerComunication::loginDEder);
        // What the board earns from here on is counted against that figure.
        ServerComunication::reportedDEder = ServerComunication::loginDEder;
        Log::info("Data: " + playerData->toJson());
    } else {
        // Asking for the login scene does not leave this method; the steps below still run, on the
        // record playerData already holds.
        world().loadScene("Login");
    }
    if (auto& login = ServerComunication::loginInfo) {
        const UserInfo& user = login->user;
        MyConstant::setFreeSpinWatchAdCount(user.freespincount);
        MyConstant::setDEderSpinCount(user.xcoinspincount);
        MyConstant::setNoGoldWatchAdCount(user.gold);
        applySpinPercent(user.spin_percent);
    }
    // The shorter of the two lists sets the limit, so a saved list of another length than the
    // board cannot index past either one.
    for (std::size_t i = 0; i < listCarInSlot.size() && i < playerData->listCarInSlotID.size(); ++i) {
        listCarInSlot[i]->carID = playerData->listCarInSlotID[i];
        listCarInSlot[i]->initFromSave();
    }
    // Runs after the slots have their cars, because a car on the road takes its picture and speed
    // from its board car.
    for (std::int32_t slot : playerData->listCarOnRoadSlotNumber) initCarOnRoadFromSave(getCarFromSlotNumber(slot));
    beginTimeAway();
}

void GameController::update() {
    // Remembered across a quit or a kill: the next login must not take the
    // server's older copy over this device's newer save.
    const bool unsent = ServerComunication::cloudSavesWaiting();
    // Compared with the last mark so that the setting is written only when the state changes, not
    // on every frame.
    if (unsent != unsentSaveMarked_) {
        unsentSaveMarked_ = unsent;
        MyConstant::setUnsentSaveAccount(unsent ? playerData->playerEmail : "");
    }
    if (!isDragCar) return;
    auto* cam = engine::Camera::main(world());
    if (!cam) return;
    const engine::Vec3 p = cam->screenToWorldPoint(world().screen().pointer);
    auto hit = engine::overlapPoint(world(), {p.x, p.y});
    // There are three outcomes, not two. Over nothing the flag is cleared, over the start point it
    // is set, and over any other collider it keeps its last value while the drag goes on.
    if (!hit)
        canGenerateCar = false;
    else if (hit->object->tag == MyConstant::TAG_START_POINT)
        canGenerateCar = true;
}

void GameController::onApplicationPause(bool pauseStatus) {
    Log::info(std::string("pauseStatus ") + (pauseStatus ? "True" : "False"));
    // A paused game may be ended without another word: its save must be on disk first.
    if (pauseStatus) SaveData::flush();
    // The time away is paid from the server's time, once the start sequence has run.
    if (!pauseStatus && gameLoaded_) beginTimeAway();
}

// logout_ holds the state of the logout. When its start returns false there is nothing to wait for
// and no routine is launched; otherwise the routine below polls it with the present state of the
// cloud saves until the flow is done.
void GameController::logout(std::function<void()> onFailed) {
    const bool waits = logout_.start(world().time(), serverComunication != nullptr, ServerComunication::kNetworkError,
                                     std::move(onFailed));
    if (!waits) return;
    startRoutine([this] {
        using CloudSave = LogoutFlow::CloudSave;
        // Unsent is tested first, so a save still waiting to go out is never reported as Idle,
        // even if no request is running at that moment.
        const CloudSave save = ServerComunication::cloudSavesWaiting() ? CloudSave::Unsent
                               : ServerComunication::cloudSaveIdle()   ? CloudSave::Idle
                                                                       : CloudSave::Busy;
        // An empty token is how a refused save shows up here: onGameSaved clears the token when a
        // save fails.
        return logout_.poll(world().time(), save, MyConstant::getSecure(MyConstant::KEY_TOKEN).empty());
    });
}

void GameController::showLogoutWait() {
    if (uiController) uiController->showDialogLoading();
}

void GameController::closeLogoutWait(const std::string& message) {
    uiController->closeDialogLoading();
    if (uiController->toastMessage) uiController->toastMessage->show(message, ToastTone::Bad);
}

void GameController::saveBeforeLogout() { saveData("Logout"); }

void GameController::sendLogout() { serverComunication->logout().start(*this); }

void GameController::finishLogout() {
    // Nothing more goes to the server; the local file keeps the game too.
    SaveData::SaveIntoJson(playerData);
    if (dialogLoading) dialogLoading->setActive(false);
    if (uiController) uiController->closeDialogLoading();
    world().loadScene("Login");
}

void GameController::onLogout(const std::string& msg, bool success) { logout_.answered(success, msg); }

// Call this after changing totalGold. Besides the label and the event, it makes the purchase
// button work out its price again and compare it with the new gold, which is how the button turns
// grey or white after a tick or a purchase.
void GameController::updatePlayerCurrentGold() {
    const std::string text = MyConstant::convertDisplayGold(playerData->totalGold);
    if (lblTotalGold) lblTotalGold->text = text;
    onBalanceChanged.raise(balances());
    if (buttonPurchaseCar)
        if (auto* button = buttonPurchaseCar->getComponent<ButtonPurchaseCar>()) button->checkAvailable();
}

void GameController::updatePlayerCurrentDEder() {
    if (lblTotalDEder) lblTotalDEder->text = MyConstant::convertDisplayDEder(playerData->totalDEder);
    onBalanceChanged.raise(balances());
}

// Copies the car of each board slot into the saved list, in the order of the grid's children. The
// index moves only on children named as slots, so other children of the grid do not shift the
// positions.
void GameController::updateSavedCarInSlotList() {
    std::size_t i = 0;
    for (const auto& child : gridCarInSlot->children()) {
        if (child->name.find("CarInSlotPrefab") == std::string::npos) continue;
        // The record's list keeps its length; slots beyond it are not saved.
        if (i >= playerData->listCarInSlotID.size()) break;
        if (auto* car = child->getComponent<CarInSlot>()) playerData->listCarInSlotID[i] = car->carID;
        // Also counts a slot without a CarInSlot component: its saved entry stays unchanged and
        // the slots after it keep their own places.
        ++i;
    }
}

// Rebuilds the list of road cars from the scene, but not the list of board slots: that one must
// already have been brought up to date by updateSavedCarInSlotList. The local file is handed its
// copy first, so the save does not depend on the server, and the JSON is made after the road list
// so that both copies hold the same board.
void GameController::saveData(const std::string& msg) {
    playerData->listCarOnRoadSlotNumber.clear();
    for (auto* road : listCarOnRoad)
        if (road && road->carInSlotRef) playerData->listCarOnRoadSlotNumber.push_back(road->carInSlotRef->slotNumber);
    SaveData::SaveIntoJson(playerData);
    if (!serverComunication) return;  // a scene without the server client plays on the local file only
    APISaveData save;
    save.data = playerData->toJson();
    save.msg = msg;
    save.version = ServerComunication::applicationVersion();
    serverComunication->SaveGame(save).start(*this);
    // The DEder balance goes to the server in a request of its own, beside the figure inside the
    // saved record.
    UpdateDEder coin;
    coin.coin = playerData->totalDEder;
    serverComunication->updateDEder(coin).start(*this);
}

// A failed save ends the session: without the token the player has to log in again. The record was
// already given to the local file by saveData before the request went out.
void GameController::onGameSaved(const std::string&, bool success) {
    if (success) return;
    MyConstant::setSecure(MyConstant::KEY_TOKEN, "");
    world().loadScene("Login");
}

// Only cars on the road earn. An entry that is null or has lost its board car adds nothing.
std::int64_t GameController::getTotalGoldPerSec() const {
    std::int64_t sum = 0;
    for (auto* road : listCarOnRoad)
        if (road && road->carInSlotRef) sum += road->carInSlotRef->carGoldPerSecond;
    return sum;
}

void GameController::updateTextGoldPerSecond() {
    if (lblTotalGoldPerSec) lblTotalGoldPerSec->text = MyConstant::convertDisplayGold(getTotalGoldPerSec()) + "/s";
}

void GameController::addGoldSchedule() {
    const std::int64_t perSecond = getTotalGoldPerSec();
    if (!listCarOnRoad.empty()) {
        // Pays for the three seconds since the last tick: two road cars at 4 and 8 gold per second
        // give 12, so 36 is added.
        const std::int64_t gold = 3 * perSecond;
        playerData->addGold(gold);
        playAddGoldAnimation(gold);
        SoundManager::PlaySound(GameSounds::Coin);
        updatePlayerCurrentGold();
    }
    // Runs on every tick, also with an empty road, when the rate stamped is 0.
    timeAway_.stampGoldTick(*playerData, perSecond, gameClock());
    if (!playerData->listVIPCar.empty()) checkDEderSchedule();
    // Comes last so that the save holds this tick's gold, its stamp and the VIP cars' changes
    // together.
    saveData("Add Gold");
}

void GameController::checkDEderSchedule() {
    // The tick runs before the expired cars are dropped, so it still sees a car whose time ends
    // with this tick.
    const float perCar = VipCarTicks::tick(*playerData, gameClock(), timeAway_.awaiting());
    Log::info("*ADD DEder: " + MyConstant::formatFloat(perCar));
    verifyVipCarLifeTime();
    updatePlayerCurrentDEder();
}

// An empty list is the usual case on a tick and shows nothing. One car is named by its level, as
// in "Your level 7 VIP car has expired."; several share one toast that gives only their number, so
// they do not replace each other's messages.
void GameController::announceExpiredVipCars(const std::vector<std::int32_t>& levels) {
    if (levels.empty() || !uiController || !uiController->toastMessage) return;
    uiController->toastMessage->show(levels.size() == 1
                                         ? "Your level " + std::to_string(levels.front()) + " VIP car has expired."
                                         : std::to_string(levels.size()) + " of your VIP cars have expired.",
                                     ToastTone::Note);
}

void GameController::verifyVipCarLifeTime() {
    announceExpiredVipCars(VipCarTicks::dropExpired(playerData->listVIPCar, gameClock()));
    // The account menu's list counts down with the tick while it is shown.
    if (uiController && uiController->yourCarSubMenu && uiController->yourCarSubMenu->isActiveAndEnabled())
        uiController->yourCarSubMenu->updateRowTimes();
}

void GameController::removeExpiredVipCar(const std::string& carUniqueID) {
    auto& cars = playerData->listVIPCar;
    auto it =
        std::find_if(cars.begin(), cars.end(), [&](const VipCarAttribute& car) { return car.uniqueID == carUniqueID; });
    if (it != cars.end()) {
        Log::info("car removed: " + carUniqueID);
        // Must come before the erase, which invalidates the iterator that the level is read from.
        announceExpiredVipCars({it->carID});
        cars.erase(it);
    }
    // Saves even when no car has this ID; an unknown ID is not treated as an error.
    saveData("Vip Car Expired");
}

void GameController::refreshVipCarList() {
    if (uiController) uiController->refreshVipCarList();
}

void GameController::onCarMerge(int carID, bool success) {
    if (!success) return;
    addVipCarToInventory(carID);
    if (uiController) uiController->openDialogMercarReward(carID);
}

void GameController::onTransferDEder(const std::string& msg, bool success) {
    if (!success) return;
    float amount = 0;
    // The message carries the amount as text. If it cannot be read, the balance stays as it is and
    // no toast appears.
    if (!engine::parseFloat(msg, amount)) {
        Log::warning("Transferred DEder is not a number: \"" + msg + "\"; nothing added");
        return;
    }
    // A server that tells its balance has put the amount in it already.
    if (!ServerComunication::serverTellsBalance) playerData->totalDEder += amount;
    char text[64];
    // Six decimals keep small amounts visible: 0.5 reads as 0.500000. snprintf cuts a longer text
    // to fit the buffer.
    std::snprintf(text, sizeof text, "You've received %.6f DEder", static_cast<double>(amount));
    if (uiController && uiController->toastMessage) uiController->toastMessage->show(text, ToastTone::Good);
    updatePlayerCurrentDEder();
}

void GameController::onDEderBalance(double balance, double reported) {
    // Nothing to count against yet (the device's record was never reported):
    // the answer to its first report settles it.
    if (std::isnan(reported)) return;
    // What the board earned or spent after the report is kept on top of the server's figure. With
    // 2.0 reported, 2.5 held now and a server balance of 1.8, since is 0.5 and the new total 2.3.
    // Spending makes since negative, and the lower bound of 0 keeps the total from following it
    // below zero.
    const double since = playerData->totalDEder - reported;
    playerData->totalDEder = static_cast<float>(std::max(0.0, balance + since));
    updatePlayerCurrentDEder();
}

std::string GameController::GetUniqueID() const {
    // The local time of day as digits: hours, minutes, seconds, then the
    // seven-digit fraction of the second when it is not zero.
    const auto& clock = world().clock();
    const std::int64_t micros = clock.nowUnixMicros();
    const std::int64_t local = micros + std::int64_t{clock.utcOffsetSeconds(micros / 1'000'000)} * 1'000'000;
    // The remainder of a negative time is negative in C++, so a day is added and the remainder
    // taken again. One microsecond before midnight of the epoch day, -1, becomes 86399999999, the
    // last microsecond of a day.
    const std::int64_t ofDay = ((local % 86'400'000'000) + 86'400'000'000) % 86'400'000'000;
    const std::int64_t seconds = ofDay / 1'000'000;
    // Microseconds times ten give the seven-digit fraction. At 14:05:09.25 the remainder is
    // 250000, the fraction 2500000 and the whole ID "1405092500000"; on an exact second the ID is
    // just "140509".
    const std::int64_t ticks = (ofDay % 1'000'000) * 10;
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    std::string id = text;
    if (ticks != 0) {
        std::snprintf(text, sizeof text, "%07lld", static_cast<long long>(ticks));
        id += text;
    }
    return id;
}

// A first VIP car also switches on the DEder part of the tick, which addGoldSchedule skips while
// the list is empty.
void GameController::addVipCarToInventory(std::int32_t carID) {
    // The next tick saves it.
    playerData->listVIPCar.push_back(vipCars_.make(GetUniqueID(), carID, gameClock(), timeAway_.awaiting()));
}
