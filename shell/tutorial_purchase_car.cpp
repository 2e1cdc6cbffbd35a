#include "shell/tutorial_purchase_car.h"

#include "core/button_purchase_car.h"
#include "engine/ui/label.h"
#include "shell/dialog_tutorial.h"

void TutorialPurchaseCar::onEnable() {
    if (lblCarPriceTutorial && lblCarRealPrice) lblCarPriceTutorial->text = lblCarRealPrice->text;
}

void TutorialPurchaseCar::update() {
    if (lblCarPriceTutorial && lblCarRealPrice && lblCarPriceTutorial->text != lblCarRealPrice->text) onEnable();
}

void TutorialPurchaseCar::tutorialPurchase() {
    // A purchase that fails (gold, room) is reported by the real button; the tutorial moves on all the same.
    if (buttonPurchase) {
        buttonPurchase->setCurrentCar(0);
        buttonPurchase->purchaseCar();
    }
    if (dialogTutorial) dialogTutorial->nextStep();
}
