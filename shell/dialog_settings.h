#pragma once
// The settings dialog: music and sound volumes and their mute switches, kept
// by the sound manager, and the battery saver's frame-rate cap. The controls
// show the stored settings whenever the dialog opens and write every change
// through at once.
#include "engine/core/object.h"

namespace engine {
class Slider;
class Toggle;
}  // namespace engine

class DialogSettings : public engine::Component {
public:
    engine::Slider* sliderMusic = nullptr;
    engine::Slider* sliderSound = nullptr;
    engine::Toggle* toggleMusicMute = nullptr;
    engine::Toggle* toggleSoundMute = nullptr;
    engine::Toggle* toggleBatterySaver = nullptr;

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    // The controls set from the stored settings, without writing them back.
    void refresh();
};
