#pragma once
// The game's sounds, synthesised: soft bells and plucks for the effects and a
// short seamless loop for each scene, registered under the manager's folders.
#include "engine/audio/clip.h"

void defineGameSounds(engine::audio::ClipLibrary& clips);
