#pragma once
// The settings dialog: music and sound volumes and their switches, kept by the
// sound manager, the battery saver's frame-rate cap, reduced motion and the
// text size (its slider steps through 100 % to 150 %, its label shows the size). The controls show the
// stored settings whenever the dialog opens and write every change through at
// once. A switch is on while its sound plays (the stored mute is its opposite);
// a slider moves in decibels, since the ear hears ratios: its middle is a tenth
// of the full amplitude, not half.
#include "engine/core/object.h"

namespace engine {
class Label;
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
    engine::Toggle* toggleReduceMotion = nullptr;
    engine::Slider* sliderTextSize = nullptr;
    engine::Label* lblTextSize = nullptr;
    MERGEROAD_REQUIRES(sliderMusic, sliderSound, toggleMusicMute, toggleSoundMute, toggleBatterySaver,
                       toggleReduceMotion, sliderTextSize, lblTextSize)

    // The volume range a slider spans; its left end is silence.
    static constexpr float kSliderRangeDb = 40.0f;
    // The amplitude at a slider position 0..1, and the position that shows an amplitude.
    static float volumeAt(float position);
    static float positionOf(float volume);

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    // The controls set from the stored settings, without writing them back.
    void refresh();

private:
    void showTextSize();
};
