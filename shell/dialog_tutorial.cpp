#include "shell/dialog_tutorial.h"

#include <array>

#include "core/button_purchase_car.h"
#include "core/car_in_slot.h"
#include "core/game_controller.h"
#include "core/my_constant.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "engine/ui/tween.h"
#include "shell/reduce_motion.h"
#include "shell/tutorial_hand.h"

namespace {

void setShown(engine::GameObject* obj, bool on) {
    if (obj) obj->setActive(on);
}

engine::Vec3 worldOf(const engine::Component& c) { return c.gameObject().transform().position(); }

// What the board offers the steps: cars off the road to drive, two cars of
// one level to merge, a free slot for a purchase.
struct BoardOffer {
    const CarInSlot* firstOffRoad = nullptr;
    const CarInSlot* bestOffRoad = nullptr;
    const CarInSlot* mergeFrom = nullptr;
    const CarInSlot* mergeOnto = nullptr;
    bool driving = false;
    bool full = false;
};

BoardOffer offerOf(const GameController* gc) {
    BoardOffer offer;
    if (!gc) return offer;
    offer.full = true;
    const auto& cars = gc->listCarInSlot;
    for (const CarInSlot* car : cars) {
        if (!car) continue;
        if (car->carID <= 0) {
            offer.full = false;
        } else if (car->isOnRoad) {
            offer.driving = true;
        } else {
            if (!offer.firstOffRoad) offer.firstOffRoad = car;
            if (!offer.bestOffRoad || car->carID > offer.bestOffRoad->carID) offer.bestOffRoad = car;
        }
    }
    // A pair off the road leaves the driving cars on it; failing that, the car
    // off the road goes onto the driving one.
    int bestRank = -1;
    for (std::size_t i = 0; i < cars.size(); ++i)
        for (std::size_t j = i + 1; j < cars.size(); ++j) {
            const CarInSlot* a = cars[i];
            const CarInSlot* b = cars[j];
            if (!a || !b || a->carID <= 0 || a->carID != b->carID) continue;
            const int rank = int{!a->isOnRoad} + int{!b->isOnRoad};
            if (rank <= bestRank) continue;
            bestRank = rank;
            const bool aFirst = a->isOnRoad && !b->isOnRoad;
            offer.mergeFrom = aFirst ? b : (rank == 1 ? a : b);
            offer.mergeOnto = offer.mergeFrom == a ? b : a;
        }
    return offer;
}

}  // namespace

void DialogTutorial::start() {
    // The step is stored from the first showing on, so that this device counts as having started it.
    const std::int32_t step = MyConstant::getTutorialStep();
    MyConstant::setTutorialStep(step);
    activeTutorial(step);
}

void DialogTutorial::update() {
    const std::int32_t step = MyConstant::getTutorialStep();
    if (step < 3) return;  // chat only: nothing on the board changes what it says
    const Guide guide = guideFor(step);
    if (!(guide == shown_)) show(guide);
}

const std::string* DialogTutorial::chatOf(std::int32_t step) const {
    if (chatSteps.empty()) return nullptr;
    // A stored step outside the table (an edited preference) shows the nearest text.
    const auto last = static_cast<std::int32_t>(chatSteps.size()) - 1;
    return &chatSteps[static_cast<std::size_t>(step < 0 ? 0 : step > last ? last : step)];
}

engine::Vec3 DialogTutorial::purchasePoint() const {
    auto* button = gameController && gameController->buttonPurchaseCar
                       ? gameController->buttonPurchaseCar->getComponent<ButtonPurchaseCar>()
                       : nullptr;
    if (!button) return {};
    // The car picture, so that the hand leaves the price to read.
    return button->imgCarImage ? worldOf(*button->imgCarImage) : worldOf(*button);
}

DialogTutorial::Guide DialogTutorial::tapPurchase(const std::string* text, int screen) const {
    const engine::Vec3 at = purchasePoint();
    return {text, screen, false, at + engine::Vec3{-0.8f, -0.8f, 0}, at};
}

DialogTutorial::Guide DialogTutorial::drag(const std::string* text, int screen, const CarInSlot& from,
                                           engine::Vec3 to) const {
    return {text, screen, false, worldOf(from), to};
}

DialogTutorial::Guide DialogTutorial::guideFor(std::int32_t step) const {
    const BoardOffer board = offerOf(gameController);
    const engine::Vec3 road = roadEntry ? roadEntry->transform().position() : engine::Vec3{};
    switch (step) {
        case 3:
        case 5:
            if (!board.full) return tapPurchase(chatOf(step), 1);
            // No room for the car: a merge makes some.
            if (board.mergeFrom) return drag(&chatInstead.boardFull, 1, *board.mergeFrom, worldOf(*board.mergeOnto));
            return tapPurchase(&chatInstead.boardFull, 1);
        case 4:
            if (board.firstOffRoad) return drag(chatOf(step), 2, *board.firstOffRoad, road);
            return tapPurchase(&chatInstead.noCarToDrive, 2);
        case 6:
            if (board.mergeFrom) return drag(chatOf(step), 3, *board.mergeFrom, worldOf(*board.mergeOnto));
            return tapPurchase(&chatInstead.noPairToMerge, 3);
        default:
            // The tutorial ends with a car earning: the merged car goes back onto the road.
            if (step >= kLastStep && !board.driving && board.bestOffRoad)
                return drag(&chatInstead.driveNewCar, 2, *board.bestOffRoad, road);
            return {chatOf(step), 0, true};
    }
}

void DialogTutorial::showText(const std::string* text) {
    if (!text || !chatText) return;
    if (auto* label = chatText->getComponent<engine::Label>()) label->text = *text;
}

void DialogTutorial::celebrate() {
    if (auto* skeleton = tutorialNPC->getComponent<engine::SkeletonAnimation>())
        skeleton->setAnimation(0, "hoan-thanh", true);
}

void DialogTutorial::show(const Guide& guide) {
    shown_ = guide;
    showText(guide.text);
    setShown(background, guide.background);
    const std::array screens{tutorialScreen1, tutorialScreen2, tutorialScreen3};
    for (int i = 0; i < 3; ++i) setShown(screens[static_cast<std::size_t>(i)], guide.screen == i + 1);
    if (guide.screen < 1) return;
    if (auto* screen = screens[static_cast<std::size_t>(guide.screen - 1)])
        if (auto* hand = screen->getComponentInChildren<TutorialHand>()) hand->pointAt(guide.handFrom, guide.handTo);
}

void DialogTutorial::activeTutorial(std::int32_t step) {
    // Steps 0 to 2 are chat only: the screens stay as they are.
    Guide guide = guideFor(step);
    if (step < 3) {
        shown_ = guide;
        showText(guide.text);
        return;
    }
    show(guide);
    if (step >= kLastStep) celebrate();
}

void DialogTutorial::nextStep() {
    const std::int32_t step = MyConstant::getTutorialStep();
    if (step > 6) {
        gameObject().setActive(false);
        MyConstant::setTutorialStep(kFinished);
        return;
    }
    if (chatBubble) ReduceMotion::playPop(*chatBubble);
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
    setShown(tutorialScreen3, false);
    MyConstant::setTutorialStep(step + 1);
}

void DialogTutorial::onUnlockScreenClosed() {
    const std::int32_t step = MyConstant::getTutorialStep();
    if (step > kLastStep) return;
    gameObject().setActive(true);
    setShown(background, true);
    activeTutorial(step);
}
