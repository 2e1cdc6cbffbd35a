#pragma once
// Everything one run of the game keeps between its scenes: the server client's
// shared results, events and request lines, the saved record, the device
// services, the sound manager's outputs and the time and spin state of the
// game scene. A GameApp owns one; the class-level names the game uses
// (ServerComunication::loginInfo, SaveData::playerData, MyConstant::platform())
// stand for the current session's, so two apps in one process share nothing.
//
// The current session is the one made last, or the one whose world ran the
// last frame (its app makes it current at the start of each frame); when it
// ends, the newest other one still alive.
#include <array>
#include <cstdint>
#include <optional>

#include "core/save_data.h"
#include "engine/core/clock.h"
#include "engine/core/platform.h"
#include "records/balance.h"
#include "server/server_comunication.h"
#include "shell/sound_manager.h"

class GameSession {
public:
    GameSession();  // and becomes the current one
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The current session; logs and aborts when there is none (a game class
    // used outside any app or test session).
    static GameSession& current();
    static GameSession* currentOrNull() { return current_; }
    void makeCurrent() { current_ = this; }

    ServerComunication::Shared server;
    SaveData::Shared save;
    SoundManager::Shared sound;
    // The device services (MyConstant::platform()); bound by the app.
    engine::Platform* platform = nullptr;
    // The spin wheel's weights, rewritten by the server's spin percentages.
    std::array<std::int32_t, 13> spinRate = balance::defaultSpinRate;
    // The server's time at the time service's last answer, on the monotonic
    // clock: a new game scene in the same run keeps it.
    std::optional<engine::AnchoredClock::Anchor> serverTimeAnchor;

private:
    static GameSession* current_;
};
