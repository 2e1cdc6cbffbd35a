// The keyboard's ring round the focused control, over every dialog, in both scenes.
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "engine/ui/render.h"
#include "shell/focus_ring.h"

using namespace scenekit;

namespace {

void install(engine::GameObject& root, engine::SpriteRegistry& sprites) {
    using engine::Shape;
    const float t = 0.08f;  // the stroke, as a share of the box: four thin bars
    sprites.define("focus_ring", {{Shape::roundRect(0, 0, 1, t, 0.5f, palette::gold),
                                   Shape::roundRect(0, 1 - t, 1, t, 0.5f, palette::gold),
                                   Shape::roundRect(0, 0, t / 2, 1, 0.5f, palette::gold),
                                   Shape::roundRect(1 - t / 2, 0, t / 2, 1, 0.5f, palette::gold)}});
    auto& o = node(root, "FocusRing", {0, 0});
    o.layer = engine::SortingLayers::value("Overlay");
    auto& ring = o.addComponent<FocusRing>();
    ring.ring = &picture(o, "focus_ring", {1, 1}, palette::white);
    ring.ring->setAlpha(0);
}

}  // namespace

void installFocusRing(GameSceneParts& parts) { install(parts.root, parts.sprites); }
void installFocusRing(LoginSceneParts& parts) { install(parts.root, parts.sprites); }
