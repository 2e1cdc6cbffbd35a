/*
 * Names the colours that scene code passes to its pictures, labels and buttons. The six hex digits
 * read as red, green, blue, so orange, 0xFF9F1C, is full red with some green. The inline keyword
 * gives the program one object per colour, however many source files include the header.
 */
#pragma once
// The game's colours, one palette for every screen.
#include "engine/ui/label.h"

namespace palette {
using engine::Color;
inline const Color navy = Color::hex(0x1F2A44);
inline const Color navyLight = Color::hex(0x2E3B5E);
inline const Color grass = Color::hex(0x86CB6B);
inline const Color grassDark = Color::hex(0x5FA653);
inline const Color asphalt = Color::hex(0x4A5160);
inline const Color cream = Color::hex(0xF6EBD9);
inline const Color slot = Color::hex(0xE2CCA8);
inline const Color orange = Color::hex(0xFF9F1C);
inline const Color teal = Color::hex(0x2EC4B6);
inline const Color pink = Color::hex(0xFF5D8F);
inline const Color purple = Color::hex(0x8E6CFF);
inline const Color blue = Color::hex(0x3A86FF);
inline const Color red = Color::hex(0xEF476F);
inline const Color gold = Color::hex(0xFFC93C);
inline const Color diamond = Color::hex(0x6FD3FF);
inline const Color ink = Color::hex(0x2B2D42);
inline const Color white = Color::hex(0xFFFFFF);
inline const Color levelGreen = Color::hex(0x7BE07B);
}  // namespace palette
