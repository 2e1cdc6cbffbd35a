#pragma once
// The battery saver: while it is on, the window draws at most 30 frames a
// second while anything moves. Kept in the preference store.
#include <string>

#include "core/my_constant.h"

struct BatterySaver {
    static inline const std::string KEY = "batterySaver";
    static constexpr int FrameRate = 30;

    static bool isOn() {
        auto* prefs = MyConstant::platform().preferences;
        return prefs && prefs->getInt(KEY, 0) == 1;
    }
    static void set(bool on) {
        if (auto* prefs = MyConstant::platform().preferences) prefs->setInt(KEY, on ? 1 : 0);
    }
    // The window's cap: frames a second, 0 for the display's rate.
    static int frameRateCap() { return isOn() ? FrameRate : 0; }
};
