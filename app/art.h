#pragma once
// Every picture of the game, drawn by code as vector shapes: the screens'
// shapes and icons, the cars "xe_1" to "xe_40" (the body family changes every
// five levels, the colour with every level, a badge carries the number) and
// their road views, the bin, the road's entry area and the board's marks.
#include <string>

#include "engine/ui/sprite_registry.h"

// Names of the board's own pictures.
struct BoardPictures {
    static constexpr const char* kGetBack = "GetBack";
    static constexpr const char* kFlash = "MergeFlash";
    static constexpr const char* kButton = "PurchaseButton";
    static constexpr const char* kSlot = "SlotBase";
    static constexpr const char* kBackdrop = "UnlockBackdrop";
    static constexpr const char* kBadge = "LevelBadge";
};

void defineGameArt(engine::SpriteRegistry& sprites);
// The body colour of the car of a level (its side and road views).
engine::Color carBodyColour(int level);
// The road view of the car of a level.
std::string roadCarPictureName(int level);
