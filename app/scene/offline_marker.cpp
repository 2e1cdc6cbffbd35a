// The top bar's offline marker, between the level bar and the settings gear.
#include "shell/offline_marker.h"
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "engine/ui/render.h"

using namespace scenekit;

void installOfflineMarker(GameSceneParts& parts) {
    auto& status = node(parts.root, "OfflineStatus", {1.2f, 7.47f});
    status.layer = engine::SortingLayers::value("UI");
    // The component goes on the parent and not on the pill's object, since that is the part
    // switched off below; its own object stays active while the marker is hidden.
    auto& watcher = status.addComponent<OfflineMarker>();
    auto& marker = node(status, "OfflineMarker", {0, 0});
    picture(marker, "pill", {1.7f, 0.46f}, palette::orange, 2);
    text(node(marker, "lblOffline", {0, 0}), "OFFLINE", 15, palette::white, true).sortingOrder = 3;
    marker.setActive(false);
    watcher.marker = &marker;
}
