#pragma once
// The "GamePlay" scene on a given saved game, headless, with a manual clock
// that moves with the frames, and pointer gestures fed to the game's input at
// the screen positions of the objects they aim at.
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/car_in_slot.h"
#include "core/game_controller.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "records/player_data.h"
#include "tests/support/temp_folder.h"

class BoardSession {
public:
    // Adverts fill at once here, so a test only waits for the SDK's worker.
    static engine::AdSettings instantAdverts() {
        engine::AdSettings ads;
        ads.fillDelaySeconds = 0;
        return ads;
    }
    // `tutorialStep`: the stored tutorial step the scene starts with (a new installation's 0 by default).
    explicit BoardSession(const PlayerData& record = {}, std::int32_t tutorialStep = 0,
                          const engine::AdSettings& ads = instantAdverts());
    ~BoardSession();

    engine::World& world() { return app_->world(); }
    const engine::SpriteRegistry& sprites() const { return app_->sprites(); }
    GameController& gc() { return *gc_; }
    PlayerData& record() { return *gc_->playerData; }
    // The board car at board position 1 to 10 (sibling order in the grid).
    CarInSlot& at(int position);
    // The slot car as the scene set it up (that list never reorders).
    CarInSlot& slot(int index) { return *gc_->listCarInSlot[static_cast<std::size_t>(index)]; }
    engine::GameObject& object(const std::string& name);
    engine::Input& input() { return app_->input(); }
    engine::AdSdk& ads() { return app_->ads(); }
    // Plays the fill delay, waits for the advert SDK's worker to hand over what
    // it has, and runs the frame that delivers it.
    void settleAdverts();

    void step(float seconds, float frame = 0.1f);

    // ---- gestures, a frame after each pointer event ----
    engine::Vec2 screenOf(const engine::GameObject& target);
    void press(const engine::GameObject& target);
    void drag(CarInSlot& car, const engine::GameObject& dropOn);
    // A drag in its parts: down on the car and away from it, over a target, up.
    void beginDrag(CarInSlot& car);
    void moveTo(const engine::GameObject& target);
    void release();
    void tap(CarInSlot& car) { press(car.gameObject()); }
    void clickPurchase();
    void clickUnlockScreen();

    // The record in the save file right now.
    PlayerData saved() const;
    std::string savedText() const;
    // How many times the game wrote its save file while `log` listened.
    static int saves(const engine::LogCapture& log);

    // The toast's current text ("" when hidden) and whether the not-enough-money dialog shows.
    std::string toast();
    bool notEnoughMoneyShown();

private:
    void pointerFrame();
    engine::Vec2 pointer_{};
    testsupport::TempFolder folder_;
    engine::ManualClock clock_;
    std::int64_t startMicros_ = 0;
    std::unique_ptr<GameApp> app_;
    GameController* gc_ = nullptr;
};
