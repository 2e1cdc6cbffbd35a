#pragma once
// The three advert and spin counters, reported to the server after every use.
namespace engine {
class Component;
}
class GameController;

// Sends {"freespincount", "xcoinspincount", "freegoldcount"} (in this order)
// without waiting for the answer; the request belongs to `owner`.
void reportFreeCounts(GameController& gameController, engine::Component& owner);
