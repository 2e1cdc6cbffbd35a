#pragma once
// The player's text size, 100 % to 150 % in steps of 10, kept in the
// preference store; every text of the game is drawn at it (engine::TextScale).
// Until the player chooses, the device's wish holds (the browser's font size).
#include <string>

struct TextSize {
    static inline const std::string KEY = "textSize";  // percent
    static constexpr int kSmallest = 100, kLargest = 150, kStep = 10;

    // The stored size, within the range.
    static int percent();
    // Stores it and draws every text at it from the next frame.
    static void set(int percent);
    // Draws at the stored size (at start).
    static void apply();
    // What the device asks for while the player has not chosen (on its step, within the range).
    static void setDeviceDefault(int percent);
    // A slider's position 0..1 and the size it stands for.
    static int percentAt(float position);
    static float positionOf(int percent);
};
