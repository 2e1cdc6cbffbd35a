#include "tests/scenario/board_session.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/save_data.h"
#include "engine/core/files.h"
#include "engine/core/physics.h"
#include "engine/ui/button.h"
#include "engine/ui/drag_handle.h"
#include "server/server_comunication.h"

BoardSession::BoardSession(const PlayerData& record) {
    startMicros_ = clock_.nowUnixMicros();
    app_ = std::make_unique<GameApp>(GameOptions{folder_.path(), &clock_, 7});
    ServerComunication::resetSharedState();
    ServerComunication::onlinePlayerData = std::make_shared<PlayerData>(record);
    world().loadScene("GamePlay");
    world().frame(0);  // the scene is built at the end of this frame
    world().frame(0);  // and starts in this one
    gc_ = world().findWithTag("GameController")->getComponent<GameController>();
    gc_->showToast = [this](const std::string& text) { toasts.push_back(text); };
    gc_->openDialogNotEnoughMoney = [this] { ++notEnoughMoney; };
}

BoardSession::~BoardSession() {
    app_.reset();
    ServerComunication::resetSharedState();
}

CarInSlot& BoardSession::at(int position) {
    return *gc_->gridCarInSlot->child(static_cast<std::size_t>(position - 1))->getComponent<CarInSlot>();
}

engine::GameObject& BoardSession::object(const std::string& name) {
    engine::GameObject* found = world().find(name);
    if (!found) ADD_FAILURE() << "no object " << name;
    return *found;
}

void BoardSession::step(float seconds, float frame) {
    const auto frames = static_cast<long long>(seconds / frame + 0.5f);
    // The device clock shows the time the frame reaches, as a real device would.
    const auto frameMicros = std::llround(static_cast<double>(frame) * 1e6);
    for (long long i = 0; i < frames; ++i) {
        clock_.set(startMicros_ + std::llround(world().time() * 1e6) + frameMicros);
        world().frame(frame);
    }
}

void BoardSession::pointAt(const engine::GameObject& target) {
    const auto* cam = engine::Camera::main(world());
    world().screen().pointer = cam->worldToScreenPoint(target.transform().position());
}

void BoardSession::drag(CarInSlot& car, const engine::GameObject& dropOn) {
    auto* handle = car.gameObject().getComponent<engine::DragHandle>();
    pointAt(car.gameObject());
    world().screen().pointerDown = true;
    handle->press(true);
    handle->beginDrag();
    world().frame(0);
    pointAt(dropOn);
    handle->drag();
    world().frame(0);  // the hub notes what the pointer is over
    world().screen().pointerDown = false;
    handle->endDrag();
    handle->press(false);
}

void BoardSession::tap(CarInSlot& car) {
    auto* handle = car.gameObject().getComponent<engine::DragHandle>();
    pointAt(car.gameObject());
    handle->press(true);
    handle->press(false);
    handle->click();
}

void BoardSession::clickPurchase() { gc_->buttonPurchaseCar->getComponent<engine::Button>()->click(); }

void BoardSession::clickUnlockScreen() {
    auto* tap = gc_->unlockNewCarScreen->findChild("tapToContinue");
    ASSERT_TRUE(tap && tap->activeInHierarchy()) << "the unlock screen cannot be closed yet";
    tap->getComponent<engine::Button>()->click();
}

std::string BoardSession::savedText() const { return engine::readTextFile(SaveData::filePath()).value_or(""); }

PlayerData BoardSession::saved() const {
    PlayerData out;
    EXPECT_TRUE(PlayerData::fromJson(savedText(), out));
    return out;
}

int BoardSession::saves(const engine::LogCapture& log) {
    int n = 0;
    for (const auto& line : log.lines())
        if (line.find("Save file path: ") != std::string::npos) ++n;
    return n;
}
