#pragma once
// The icons of the installed web game, drawn by the game's own art: a car of
// the board on a gold disc over the game's navy.
#include <filesystem>
#include <string>

// `pixels` square. A maskable icon keeps the picture inside the centre circle
// (80 % of the side) that a phone's icon mask never cuts.
bool writeAppIcon(const std::filesystem::path& path, int pixels, bool maskable, std::string* error = nullptr);
