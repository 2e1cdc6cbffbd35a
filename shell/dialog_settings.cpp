/*
 * Ties each control to one stored setting in both directions: awake subscribes the static setters,
 * refresh reads the matching getters, and onDestroy takes the subscriptions away. A control that
 * is not set in the scene is skipped throughout.
 */
#include "shell/dialog_settings.h"

#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "shell/battery_saver.h"
#include "shell/sound_manager.h"

void DialogSettings::awake() {
    // The handlers capture nothing from the dialog; `this` is the key by which onDestroy finds and
    // removes them.
    if (sliderMusic) sliderMusic->onValueChanged.subscribe(this, [](float v) { SoundManager::SetMusicVolume(v); });
    if (sliderSound) sliderSound->onValueChanged.subscribe(this, [](float v) { SoundManager::SetSoundVolume(v); });
    if (toggleMusicMute)
        toggleMusicMute->onValueChanged.subscribe(this, [](bool on) { SoundManager::SetMusicMuted(on); });
    if (toggleSoundMute)
        toggleSoundMute->onValueChanged.subscribe(this, [](bool on) { SoundManager::SetSoundMuted(on); });
    if (toggleBatterySaver) toggleBatterySaver->onValueChanged.subscribe(this, [](bool on) { BatterySaver::set(on); });
}

void DialogSettings::onEnable() { refresh(); }

void DialogSettings::onDestroy() {
    for (auto* slider : {sliderMusic, sliderSound})
        if (slider) slider->onValueChanged.unsubscribe(this);
    for (auto* toggle : {toggleMusicMute, toggleSoundMute, toggleBatterySaver})
        if (toggle) toggle->onValueChanged.unsubscribe(this);
}

void DialogSettings::refresh() {
    // The false keeps the change handlers out of it; otherwise opening the dialog would run the
    // setters and save every setting again.
    if (sliderMusic) sliderMusic->set(SoundManager::GetMusicVolume(), false);
    if (sliderSound) sliderSound->set(SoundManager::GetSoundVolume(), false);
    if (toggleMusicMute) toggleMusicMute->set(SoundManager::GetMusicMuted(), false);
    if (toggleSoundMute) toggleSoundMute->set(SoundManager::GetSoundMuted(), false);
    if (toggleBatterySaver) toggleBatterySaver->set(BatterySaver::isOn(), false);
}
