#pragma once
// The player's two balances as the record holds them, as the game scene
// announces them to the dialogs that show them.
#include <cstdint>

struct Balances {
    std::int64_t gold = 0;
    float deder = 0;
};
