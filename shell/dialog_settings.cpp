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

float DialogSettings::volumeAt(float position) {
    if (!(position > 0)) return 0;
    return std::pow(10.0f, -kSliderRangeDb * (1 - std::min(position, 1.0f)) / 20);
}

float DialogSettings::positionOf(float volume) {
    if (!(volume > 0)) return 0;
    return std::clamp(1 + 20 * std::log10(volume) / kSliderRangeDb, 0.0f, 1.0f);
}

void DialogSettings::awake() {
    if (sliderMusic)
        listening_ += sliderMusic->onValueChanged.subscribe([](float p) { SoundManager::SetMusicVolume(volumeAt(p)); });
    if (sliderSound)
        listening_ += sliderSound->onValueChanged.subscribe([](float p) { SoundManager::SetSoundVolume(volumeAt(p)); });
    if (toggleMusicMute)
        listening_ += toggleMusicMute->onValueChanged.subscribe([](bool on) { SoundManager::SetMusicMuted(!on); });
    if (toggleSoundMute)
        listening_ += toggleSoundMute->onValueChanged.subscribe([](bool on) { SoundManager::SetSoundMuted(!on); });
    if (toggleBatterySaver)
        listening_ += toggleBatterySaver->onValueChanged.subscribe([](bool on) { BatterySaver::set(on); });
    if (toggleReduceMotion)
        listening_ += toggleReduceMotion->onValueChanged.subscribe([](bool on) { ReduceMotion::set(on); });
    if (sliderTextSize)
        listening_ += sliderTextSize->onValueChanged.subscribe([this](float p) {
            TextSize::set(TextSize::percentAt(p));
            sliderTextSize->set(TextSize::positionOf(TextSize::percent()), false);  // on its step
            showTextSize();
        });
}

void DialogSettings::showTextSize() {
    if (lblTextSize) lblTextSize->text = std::to_string(TextSize::percent()) + " %";
}

void DialogSettings::onEnable() { refresh(); }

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
