/*
 * Ties each control to a stored setting in both directions. Handlers subscribed in awake store
 * what the player changes, while onEnable goes through refresh to load the stored values back.
 * Volumes pass through a pair of conversions that undo each other within the slider's range.
 */
#include "shell/dialog_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "shell/battery_saver.h"
#include "shell/reduce_motion.h"
#include "shell/sound_manager.h"
#include "shell/text_size.h"

// Position 0.5 gives 10^(-40 * 0.5 / 20) = 0.1, and 1 gives full amplitude. Just above 0 the
// result is near 0.01, then it drops to true silence; the negated test sends NaN there too.
float DialogSettings::volumeAt(float position) {
    if (!(position > 0)) return 0;
    return std::pow(10.0f, -kSliderRangeDb * (1 - std::min(position, 1.0f)) / 20);
}

// The logarithm needs a positive volume, hence the early return. An amplitude of 0.1 gives 1 - 20
// / 40 = 0.5; 0.01 and anything quieter sit at the left end.
float DialogSettings::positionOf(float volume) {
    if (!(volume > 0)) return 0;
    return std::clamp(1 + 20 * std::log10(volume) / kSliderRangeDb, 0.0f, 1.0f);
}

void DialogSettings::awake() {
    if (sliderMusic)
        sliderMusic->onValueChanged.subscribe(this, [](float p) { SoundManager::SetMusicVolume(volumeAt(p)); });
    if (sliderSound)
        sliderSound->onValueChanged.subscribe(this, [](float p) { SoundManager::SetSoundVolume(volumeAt(p)); });
    if (toggleMusicMute)
        toggleMusicMute->onValueChanged.subscribe(this, [](bool on) { SoundManager::SetMusicMuted(!on); });
    if (toggleSoundMute)
        toggleSoundMute->onValueChanged.subscribe(this, [](bool on) { SoundManager::SetSoundMuted(!on); });
    if (toggleBatterySaver) toggleBatterySaver->onValueChanged.subscribe(this, [](bool on) { BatterySaver::set(on); });
    if (toggleReduceMotion) toggleReduceMotion->onValueChanged.subscribe(this, [](bool on) { ReduceMotion::set(on); });
    if (sliderTextSize)
        sliderTextSize->onValueChanged.subscribe(this, [this](float p) {
            // The size is read back after storing, and the slider is moved without notifying, so
            // this handler does not trigger itself.
            TextSize::set(TextSize::percentAt(p));
            sliderTextSize->set(TextSize::positionOf(TextSize::percent()), false);  // on its step
            showTextSize();
        });
}

void DialogSettings::showTextSize() {
    if (lblTextSize) lblTextSize->text = std::to_string(TextSize::percent()) + " %";
}

void DialogSettings::onEnable() { refresh(); }

// A control subscribed in awake must also be in one of these lists, or its handler could outlive
// the dialog.
void DialogSettings::onDestroy() {
    for (auto* slider : {sliderMusic, sliderSound, sliderTextSize})
        if (slider) slider->onValueChanged.unsubscribe(this);
    for (auto* toggle : {toggleMusicMute, toggleSoundMute, toggleBatterySaver, toggleReduceMotion})
        if (toggle) toggle->onValueChanged.unsubscribe(this);
}

// Notifying here could change settings: a stored amplitude of 0.005 shows at position 0, which
// would be written back as silence.
void DialogSettings::refresh() {
    if (sliderMusic) sliderMusic->set(positionOf(SoundManager::GetMusicVolume()), false);
    if (sliderSound) sliderSound->set(positionOf(SoundManager::GetSoundVolume()), false);
    if (toggleMusicMute) toggleMusicMute->set(!SoundManager::GetMusicMuted(), false);
    if (toggleSoundMute) toggleSoundMute->set(!SoundManager::GetSoundMuted(), false);
    if (toggleBatterySaver) toggleBatterySaver->set(BatterySaver::isOn(), false);
    if (toggleReduceMotion) toggleReduceMotion->set(ReduceMotion::isOn(), false);
    if (sliderTextSize) sliderTextSize->set(TextSize::positionOf(TextSize::percent()), false);
    showTextSize();
}
