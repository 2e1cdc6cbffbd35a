#pragma once
// Small builders that scene code reads like a scene file with: a picture or a
// text on an object.
#include <string>

#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace scene {

inline engine::Sprite& picture(engine::GameObject& o, const std::string& name, engine::Vec2 size,
                               engine::Color color = {}, int order = 0) {
    auto& s = o.addComponent<engine::Sprite>();
    s.spriteName = name;
    s.size = size;
    s.color = color;
    s.sortingOrder = order;
    return s;
}

inline engine::Label& text(engine::GameObject& o, const std::string& value, float size, engine::Color color,
                           bool bold = false, engine::TextAlign align = engine::TextAlign::Center) {
    auto& l = o.addComponent<engine::Label>();
    l.text = value;
    l.fontSize = size;
    l.color = color;
    l.bold = bold;
    l.alignment = align;
    return l;
}

}  // namespace scene
