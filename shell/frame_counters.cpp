// The two self-running label counters.
#include <string>

#include "engine/ui/label.h"
#include "shell/decrease.h"
#include "shell/trailer.h"

void Decrease::update() {
    // Counted per frame, not per second: 60 frames take off 120, and it runs on below zero.
    count -= 2;
    if (lblDEder) lblDEder->text = std::to_string(count);
}

void Trailer::update() {
    count += 3;
    if (lblDEder) lblDEder->text = std::to_string(count);
}
