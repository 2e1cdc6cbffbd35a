#pragma once
// The tutorial's own purchase button, laid over the board's: it shows the
// real button's price, buys the lowest car through it and moves the tutorial on.
#include "engine/core/object.h"

class ButtonPurchaseCar;
class DialogTutorial;
namespace engine {
class Label;
}

class TutorialPurchaseCar : public engine::Component {
public:
    ButtonPurchaseCar* buttonPurchase = nullptr;
    DialogTutorial* dialogTutorial = nullptr;
    engine::Label* lblCarPriceTutorial = nullptr;
    engine::Label* lblCarRealPrice = nullptr;
    MERGEROAD_REQUIRES(buttonPurchase, dialogTutorial, lblCarPriceTutorial, lblCarRealPrice)

    void onEnable() override;
    // The real price changes under it (a purchase elsewhere): it keeps up.
    void update() override;
    void tutorialPurchase();
};
