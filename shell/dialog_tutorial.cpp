/*
 * Drives the guide from the stored step: the game's events and nextStep raise it, and
 * activeTutorial turns it into a text and a set of visible screens. The step must be stored before
 * activeTutorial runs, because the text is taken from the store and not from the argument.
 */
#include "shell/dialog_tutorial.h"

#include "core/my_constant.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/ui/label.h"
#include "engine/ui/tween.h"

namespace {
void show(engine::GameObject* obj, bool on) {
    if (obj) obj->setActive(on);
}
}  // namespace

void DialogTutorial::start() {
    const std::int32_t step = MyConstant::getTutorialStep();
    showText(step);
    activeTutorial(step);
}

void DialogTutorial::showText(std::int32_t step) {
    // An empty table would make the last index -1, so it has to be ruled out before the clamping.
    if (chatSteps.empty() || !chatText) return;
    // A stored step outside the table (an edited preference) shows the nearest text.
    const auto last = static_cast<std::int32_t>(chatSteps.size()) - 1;
    // With 8 texts the last index is 7: step 8 shows text 7, step -1 shows text 0.
    const auto index = static_cast<std::size_t>(step < 0 ? 0 : step > last ? last : step);
    if (auto* label = chatText->getComponent<engine::Label>()) label->text = chatSteps[index];
}

void DialogTutorial::celebrate() {
    if (!tutorialNPC) return;
    if (auto* skeleton = tutorialNPC->getComponent<engine::SkeletonAnimation>())
        skeleton->setAnimation(0, "hoan-thanh", true);
}

void DialogTutorial::activeTutorial(std::int32_t step) {
    // Every caller passes the stored step; the text follows the stored one.
    showText(MyConstant::getTutorialStep());
    // Steps 0 to 2 match no branch: the text changes, while the background and screens stay as
    // they are.
    if (step == 3 || step == 5) {
        show(background, false);
        show(tutorialScreen1, true);
        show(tutorialScreen2, false);
        show(tutorialScreen3, false);
    } else if (step == 4) {
        show(background, false);
        show(tutorialScreen1, false);
        show(tutorialScreen2, true);
        show(tutorialScreen3, false);
    } else if (step == 6) {
        show(background, false);
        show(tutorialScreen1, false);
        show(tutorialScreen2, false);
        show(tutorialScreen3, true);
    } else if (step >= kLastStep) {
        show(background, true);
        show(tutorialScreen1, false);
        show(tutorialScreen2, false);
        show(tutorialScreen3, false);
        celebrate();
    }
}

void DialogTutorial::nextStep() {
    const std::int32_t step = MyConstant::getTutorialStep();
    // Only the last text, step 7, is left to dismiss: the guide hides and the step becomes 8.
    if (step > 6) {
        gameObject().setActive(false);
        MyConstant::setTutorialStep(kFinished);
        return;
    }
    if (chatBubble)
        if (auto* pop = chatBubble->getComponent<engine::TweenScale>()) {
            pop->resetToBeginning();
            pop->playForward();
        }
    // Stored first, since activeTutorial reads the text's step back from the store.
    MyConstant::setTutorialStep(step + 1);
    if (step + 1 == static_cast<std::int32_t>(chatSteps.size()) - 1) celebrate();
    activeTutorial(step + 1);
}

void DialogTutorial::onCarSentToRoad() {
    // Without the bound, a car sent out at step 7 would finish the tutorial while its last text is
    // still up.
    if (MyConstant::getTutorialStep() <= 6) nextStep();
}

void DialogTutorial::onNewLevelUnlocked() {
    const std::int32_t step = MyConstant::getTutorialStep();
    if (step > 6) return;
    gameObject().setActive(false);
    show(tutorialScreen3, false);
    // Only stored here; onUnlockScreenClosed reads it and shows the new step.
    MyConstant::setTutorialStep(step + 1);
}

void DialogTutorial::onUnlockScreenClosed() {
    const std::int32_t step = MyConstant::getTutorialStep();
    // A merge at step 6 stores 7, which must still come back; a finished tutorial, at 8, must not.
    if (step > kLastStep) return;
    gameObject().setActive(true);
    // Switched on first: steps 3 to 6 hide it again in activeTutorial, the earlier ones keep it.
    show(background, true);
    activeTutorial(step);
}
