#include "core/game_session.h"

#include <cstdlib>
#include <vector>

#include "engine/core/log.h"

GameSession* GameSession::current_ = nullptr;

namespace {
// Every live session, oldest first: when the current one ends, the newest other takes over.
std::vector<GameSession*>& live() {
    static std::vector<GameSession*> sessions;
    return sessions;
}
}  // namespace

GameSession::GameSession() {
    live().push_back(this);
    current_ = this;
}

GameSession::~GameSession() {
    std::erase(live(), this);
    if (current_ == this) current_ = live().empty() ? nullptr : live().back();
}

GameSession& GameSession::current() {
    if (!current_) {
        engine::Log::error("A game session's state was used with no session running");
        std::abort();
    }
    return *current_;
}
