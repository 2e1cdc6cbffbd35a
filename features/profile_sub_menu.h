#pragma once
// The player's account data: e-mail, experience, referral code, address, DEder.
#include "engine/core/object.h"

class GameController;
namespace engine {
class Label;
}

class ProfileSubMenu : public engine::Component {
public:
    engine::Label* lblEmail = nullptr;
    engine::Label* lblExp = nullptr;
    engine::Label* lblReferral = nullptr;
    engine::Label* lblID = nullptr;
    engine::Label* lblDEder = nullptr;
    GameController* gameController = nullptr;
    MERGEROAD_REQUIRES(lblEmail, lblExp, lblReferral, lblID, lblDEder, gameController)

    // The balance the login brought.
    void start() override;
    // On every user-detail answer: the fresh account data and the local balance.
    void updateUserInfoUI();
    // The player's address to the clipboard.
    void clickCopy();

private:
    void fill(float dEder);
    bool refreshed_ = false;
};
