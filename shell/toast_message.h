#pragma once
// The short message that tells the player a result or an error. The newest
// text replaces the current one at once; the toast closes 3 s after the last show.
#include <cstdint>
#include <string>

#include "engine/core/object.h"

class ToastMessage : public engine::Component {
public:
    engine::GameObject* msg = nullptr;  // carries the text label
    MERGEROAD_REQUIRES(msg)

    void show(const std::string& text);
    void closeToast();

private:
    std::uint64_t pendingClose_ = 0;
};
