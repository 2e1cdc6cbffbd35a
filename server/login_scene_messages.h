#pragma once
// The server message that the login scene shows as a toast the next time it
// starts. The save and load calls write it; the login scene's manager derives
// from this so the fields are its own. They are the game session's.
#include "server/server_comunication.h"

struct LoginSceneMessages {
    using Shared = ServerComunication::Shared;
    static constexpr ServerComunication::Field<&Shared::showExtraServerMessage> showExtraServerMessage{};
    static constexpr ServerComunication::Field<&Shared::extraServerMessage> extraServerMessage{};
};
