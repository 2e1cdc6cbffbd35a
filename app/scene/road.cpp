// The road as drawn, with its gold-per-second label; the cars' loop, the
// entry area and the road cars come with the board (they share its layout).
#include "app/scene/board.h"
#include "app/scene/installers.h"
#include "app/scene_kit.h"
#include "core/game_controller.h"
#include "engine/ui/render.h"
#include "shell/text_sorting_layer.h"

using namespace scenekit;

void installRoad(GameSceneParts& parts) {
    const BoardLayout& layout = parts.layout;
    auto& road = node(parts.root, "Road", layout.roadCentre);
    road.layer = engine::SortingLayers::value("Board");
    const Vec2 asphalt{2 * layout.roadLane.x + layout.roadWidth, 2 * layout.roadLane.y + layout.roadWidth};
    picture(node(road, "Verge", {0, 0}), "round", {asphalt.x + 0.3f, asphalt.y + 0.3f}, palette::grassDark);
    picture(node(road, "Asphalt", {0, 0}), "pill", asphalt, palette::asphalt, 1);
    picture(node(road, "Field", {0, 0}), "pill", {asphalt.x - 2 * layout.roadWidth, asphalt.y - 2 * layout.roadWidth},
            palette::grass, 2);
    for (int i = 0; i < 7; ++i)
        for (float y : {layout.roadLane.y, -layout.roadLane.y})
            picture(node(road, "Dash", {-2.4f + 0.8f * static_cast<float>(i), y}), "pill", {0.36f, 0.07f},
                    {1, 1, 1, 0.75f}, 3);
    for (Vec2 p : {Vec2{-2.3f, 0.5f}, Vec2{-1.7f, -0.45f}, Vec2{2.1f, 0.55f}, Vec2{2.5f, -0.4f}})
        picture(node(road, "Tree", p), "tree", {0.8f, 0.8f}, palette::white, 4);

    // From just right of the coin, so that a larger text size grows it away from the coin.
    auto& perSec = node(road, "lblTotalGoldPerSec", {-0.4f, 0});
    parts.gameController.lblTotalGoldPerSec = &text(perSec, "0/s", 26, palette::white, true, engine::TextAlign::Left);
    auto& layer = perSec.addComponent<TextSortingLayer>();
    layer.layerName = "Text";
    layer.sortingOrder = 5;
    icon(road, "icon_coin", {-0.75f, 0}, 0.5f).layer = engine::SortingLayers::value("Text");
}
