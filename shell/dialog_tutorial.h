#pragma once
// The first-time player's guide: a character with a speech bubble says one
// text per step, and from step 3 on one of three overlay screens points at
// what to do next. The whole progress is the stored step ("tutorialStep"):
// 0 to 7 in progress, 8 finished.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

class DialogTutorial : public engine::Component {
public:
    engine::GameObject* tutorialScreen1 = nullptr;
    engine::GameObject* tutorialScreen2 = nullptr;
    engine::GameObject* tutorialScreen3 = nullptr;
    engine::GameObject* tutorialNPC = nullptr;  // carries the character's skeleton
    engine::GameObject* chatBubble = nullptr;   // carries a scale tween
    engine::GameObject* chatText = nullptr;     // carries the bubble's label
    engine::GameObject* background = nullptr;
    std::vector<std::string> chatSteps;  // one text per step, 0 to 7

    static constexpr std::int32_t kLastStep = 7;
    static constexpr std::int32_t kFinished = 8;

    void start() override;
    // Shows the text and the screens of `step`.
    void activeTutorial(std::int32_t step);
    // One step on, or finished after the last text.
    void nextStep();

    // ---- what the rest of the game scene does with the step ----
    // A car sent onto the road moves the tutorial on (up to step 6).
    void onCarSentToRoad();
    // A merge into a new level: the guide steps aside for the unlock screen
    // and counts the merge as its step (up to step 6).
    void onNewLevelUnlocked();
    // The unlock screen closed: the guide comes back at its stored step.
    void onUnlockScreenClosed();

private:
    void showText(std::int32_t step);
    void celebrate();
};
