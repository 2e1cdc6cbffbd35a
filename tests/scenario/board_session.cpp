/*
 * Builds a GameApp in a temporary folder, loads the board scene on the given record and plays it
 * for a test. The constructor leaves gc_ pointing at the scene's controller, and the accessors and
 * gestures reach the board through it. step() moves the manual clock and the world together, while
 * gestures run frames of zero length and so use no game time. beginDrag, moveTo and release share
 * pointer_ and must run in that order.
 */
#include "tests/scenario/board_session.h"
#include "app/game_app.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/my_constant.h"
#include "core/save_data.h"
#include "engine/core/files.h"
#include "engine/core/physics.h"
#include "engine/ui/input.h"
#include "engine/ui/label.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"
#include "shell/ui_controller.h"

BoardSession::BoardSession(const PlayerData& record, std::int32_t tutorialStep, const engine::AdSettings& ads) {
    startMicros_ = clock_.nowUnixMicros();
    GameOptions options{folder_.path(), &clock_, 7};
    options.ads = ads;
    app_ = std::make_unique<GameApp>(options);
    // The reset comes before the tutorial step and the player record are stored: both are static,
    // and the scene must find them when it loads.
    GameApp::resetClassLevelState();
    if (tutorialStep != 0) MyConstant::setTutorialStep(tutorialStep);
    // The scene plays on a copy, so the caller's record stays as it was passed in.
    ServerComunication::onlinePlayerData = std::make_shared<PlayerData>(record);
    world().loadScene("GamePlay");
    world().frame(0);  // the scene is built at the end of this frame
    world().frame(0);  // and starts in this one
    gc_ = world().findWithTag("GameController")->getComponent<GameController>();
}

BoardSession::~BoardSession() {
    // The app goes first, so its teardown still finds the static state it ran with.
    app_.reset();
    GameApp::resetClassLevelState();
}

CarInSlot& BoardSession::at(int position) {
    // Positions count from 1: position 1 reads child 0 and position 10 reads child 9.
    return *gc_->gridCarInSlot->child(static_cast<std::size_t>(position - 1))->getComponent<CarInSlot>();
}

engine::GameObject& BoardSession::object(const std::string& name) {
    engine::GameObject* found = world().find(name);
    if (!found) ADD_FAILURE() << "no object " << name;
    return *found;
}

void BoardSession::step(float seconds, float frame) {
    // Adding a half rounds to the nearest frame count: 0.5 s at 1/60 gives about 30.5, cut to 30,
    // even if the division lands just under 30. Less than half a frame of time runs no frame.
    const auto frames = static_cast<long long>(seconds / frame + 0.5f);
    // The device clock shows the time the frame reaches, as a real device
    // would, and its monotonic clock moves with it.
    const auto frameMicros = std::llround(static_cast<double>(frame) * 1e6);
    for (long long i = 0; i < frames; ++i) {
        // Each target is worked out from the start time and the world's time, not from the last
        // clock value, so rounding does not build up over many frames.
        const auto target = startMicros_ + std::llround(world().time() * 1e6) + frameMicros;
        clock_.advanceSeconds(static_cast<double>(target - clock_.nowUnixMicros()) / 1e6);
        // The advance above passes through seconds as a double; this puts the clock on the exact
        // microsecond.
        clock_.set(target);
        world().frame(frame);
    }
}

void BoardSession::settleAdverts() {
    // A fill is due after its delay on the game's clock: the frames take it there.
    step(static_cast<float>(ads().settings().fillDelaySeconds));
    EXPECT_TRUE(ads().waitUntilIdle(5000)) << "the advert SDK's worker did not answer";
    world().frame(0);
}

engine::Vec2 BoardSession::screenOf(const engine::GameObject& target) {
    return engine::Camera::main(world())->worldToScreenPoint(target.transform().position());
}

void BoardSession::pointerFrame() { world().frame(0); }

void BoardSession::press(const engine::GameObject& target) {
    // The position is read once, so the release lands where the press did even if the object moves
    // in between.
    pointer_ = screenOf(target);
    app_->input().pointerDown(pointer_);
    pointerFrame();
    app_->input().pointerUp(pointer_);
    pointerFrame();
}

void BoardSession::beginDrag(CarInSlot& car) {
    pointer_ = screenOf(car.gameObject());
    app_->input().pointerDown(pointer_);
    pointerFrame();
    // Past the drag threshold, still over the car's own cell.
    pointer_.y -= 20;
    app_->input().pointerMove(pointer_);
    pointerFrame();
}

void BoardSession::moveTo(const engine::GameObject& target) {
    const engine::Vec2 from = pointer_, to = screenOf(target);
    // Four moves at 1/4, 2/4, 3/4 and the whole way: from x 100 to 200 the pointer visits 125,
    // 150, 175 and 200, ending exactly on the target.
    for (int i = 1; i <= 4; ++i) {
        const float f = static_cast<float>(i) / 4;
        pointer_ = {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f};
        app_->input().pointerMove(pointer_);
        pointerFrame();  // the hub notes what the pointer is over
    }
}

void BoardSession::release() {
    app_->input().pointerUp(pointer_);
    pointerFrame();
}

void BoardSession::drag(CarInSlot& car, const engine::GameObject& dropOn) {
    beginDrag(car);
    moveTo(dropOn);
    release();
}

void BoardSession::clickPurchase() { press(*gc_->buttonPurchaseCar); }

void BoardSession::clickUnlockScreen() {
    auto* tap = gc_->unlockNewCarScreen->findChild("tapToContinue");
    // A failed assertion leaves only this method; the calling test goes on without the press.
    ASSERT_TRUE(tap && tap->activeInHierarchy()) << "the unlock screen cannot be closed yet";
    press(*tap);
}

std::string BoardSession::toast() {
    auto* toast = gc_->uiController->toastMessage;
    if (!toast->gameObject().activeSelf()) return "";
    return toast->msg->getComponentInChildren<engine::Label>()->text;
}

bool BoardSession::notEnoughMoneyShown() { return gc_->uiController->dialogNotEnoughMoney->activeSelf(); }

std::string BoardSession::savedText() const { return engine::readTextFile(SaveData::filePath()).value_or(""); }

PlayerData BoardSession::saved() const {
    PlayerData out;
    EXPECT_TRUE(PlayerData::fromJson(savedText(), out));
    return out;
}

int BoardSession::saves(const engine::LogCapture& log) {
    int n = 0;
    // The count rests on the wording of the game's log line; if that text changes, this must
    // change with it.
    for (const auto& line : log.lines())
        if (line.find("Save file path: ") != std::string::npos) ++n;
    return n;
}
