#pragma once
// The server message that the login scene shows as a toast the next time it
// starts. The save and load calls write it; the login scene's manager derives
// from this so the fields are its own.
#include <string>

struct LoginSceneMessages {
    static inline bool showExtraServerMessage = false;
    static inline std::string extraServerMessage;
};
