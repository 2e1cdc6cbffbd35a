#pragma once
// The game's sounds, synthesised: soft bells and plucks for the effects and a
// short seamless loop for each scene, registered under the manager's folders.
#include "engine/audio/clip.h"

// The level every clip is made at: effects, music (a little under them), and
// the ceiling no sample passes (a margin under -1 dBFS for the 16-bit rounding
// and for peaks between samples).
inline constexpr double kEffectsLufs = -16.0;
inline constexpr double kMusicLufs = -18.0;
inline constexpr double kSoundCeilingDb = -1.5;

void defineGameSounds(engine::audio::ClipLibrary& clips);
