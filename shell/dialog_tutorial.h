#pragma once
// The first-time player's guide: a character with a speech bubble says one
// text per step, and from step 3 on one of three overlay screens points at
// what to do next. The whole progress is the stored step ("tutorialStep"):
// 0 to 7 in progress, 8 finished. The text and the hand follow the board, so
// a step whose action the board does not allow asks for what does.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

class CarInSlot;
class GameController;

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
    // What is asked instead when the board does not allow a step's own action.
    struct ChatInstead {
        std::string boardFull;      // a buying step without a free slot
        std::string noCarToDrive;   // the road step without a car off the road
        std::string noPairToMerge;  // the merge step without two cars of one level
        std::string driveNewCar;    // the last step while no car drives
    } chatInstead;
    // The board the texts and the hand follow, and the road's entry the hand drags to.
    GameController* gameController = nullptr;
    engine::GameObject* roadEntry = nullptr;
    MERGEROAD_REQUIRES(tutorialScreen1, tutorialScreen2, tutorialScreen3, tutorialNPC, chatBubble, chatText, background,
                       gameController, roadEntry)

    static constexpr std::int32_t kLastStep = 7;
    static constexpr std::int32_t kFinished = 8;

    void start() override;
    // The board changes under the guide (a purchase with the real button, a
    // car called back): the text and the hand follow it.
    void update() override;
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

    // What a step shows on the board as it is: the text, the overlay screen
    // (0 for none) and, on a screen, the hand's way (a tap where both ends meet
    // the same control, a drag otherwise).
    struct Guide {
        const std::string* text = nullptr;
        int screen = 0;
        bool background = false;
        engine::Vec3 handFrom{}, handTo{};
        bool operator==(const Guide&) const = default;
    };
    Guide guideFor(std::int32_t step) const;

private:
    void show(const Guide& guide);
    void showText(const std::string* text);
    void celebrate();
    const std::string* chatOf(std::int32_t step) const;
    engine::Vec3 purchasePoint() const;
    Guide tapPurchase(const std::string* text, int screen) const;
    Guide drag(const std::string* text, int screen, const CarInSlot& from, engine::Vec3 to) const;
    Guide shown_{};
};
