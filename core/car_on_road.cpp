/*
 * Gives a road car the picture and speed of its board car, which must be linked before start runs,
 * and can set it at a random distance along its route.
 */
#include "core/car_on_road.h"

#include "core/car_in_slot.h"
#include "core/route_follow.h"
#include "engine/core/world.h"
#include "engine/ui/sprite.h"

void CarOnRoad::start() {
    if (!carInSlotRef) return;
    const std::int32_t id = carInSlotRef->carID;
    // Levels count from 1 and pictures from 0; a level outside the list leaves the sprite
    // unchanged.
    if (carOnRoadImage && id >= 1 && id <= static_cast<std::int32_t>(carInSlotRef->listCarOnRoadImages.size()))
        carOnRoadImage->spriteName = carInSlotRef->listCarOnRoadImages[static_cast<std::size_t>(id - 1)];
    if (auto* follow = gameObject().getComponent<RouteFollow>()) follow->speed = carInSlotRef->carSpeed;
}

void CarOnRoad::randomRouteTravelled() {
    if (auto* follow = gameObject().getComponent<RouteFollow>())
        follow->distanceTravelled = world().random().range(1.0f, 20.0f);
}
