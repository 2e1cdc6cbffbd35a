#pragma once
// The game's icons, drawn by the game's own art: a car of the board on a gold
// disc, over the game's navy for the web game and on a clear ground for the
// desktop's icon theme.
#include <filesystem>
#include <string>

// `pixels` square. A maskable icon keeps the picture inside the centre circle
// (80 % of the side) that a phone's icon mask never cuts.
bool writeAppIcon(const std::filesystem::path& path, int pixels, bool maskable, std::string* error = nullptr);
// A PNG, or an SVG (the same shapes as vector paths) when the path ends in ".svg".
bool writeDesktopIcon(const std::filesystem::path& path, int pixels, std::string* error = nullptr);
