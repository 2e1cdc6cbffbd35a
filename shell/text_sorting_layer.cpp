/*
 * Copies the named layer's value and the order onto the object each time it is enabled; later
 * field changes wait for the next enable.
 */
#include "shell/text_sorting_layer.h"

#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"

void TextSortingLayer::onEnable() {
    gameObject().layer = engine::SortingLayers::value(layerName);
    if (auto* label = gameObject().getComponent<engine::Label>()) label->sortingOrder = sortingOrder;
    if (auto* sprite = gameObject().getComponent<engine::Sprite>()) sprite->sortingOrder = sortingOrder;
}
