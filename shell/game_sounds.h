#pragma once
// The names of the game's clips: sound effects under "Sounds/", tracks under "Music/".
#include <string>

namespace GameSounds {
inline const std::string Click = "click";
inline const std::string Merge = "merge";
inline const std::string Purchase = "purchase";
inline const std::string Sale = "sale";
inline const std::string Coin = "coin";
inline const std::string Unlock = "unlock";
inline const std::string LevelUp = "levelup";
inline const std::string MusicLogin = "login";
inline const std::string MusicGame = "game";
}  // namespace GameSounds
