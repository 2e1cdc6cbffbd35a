#include "login/login_scene_manager.h"

#include "core/my_constant.h"
#include "engine/ads/ad_sdk.h"
#include "engine/core/world.h"
#include "login/group_signin.h"
#include "server/server_comunication.h"
#include "shell/toast_message.h"

void LoginSceneManager::start() {
    if (auto& keepAwake = MyConstant::platform().keepScreenAwake) keepAwake(true);
    if (auto* obj = world().findWithTag(MyConstant::TAG_SERVER_COMUNICATION))
        serverComunication = obj->getComponent<ServerComunication>();
    engine::AdSdk::initialize(world(), [] {});
    ServerComunication::loginInfo.reset();
    ServerComunication::topDEderInfo.reset();
    ServerComunication::totalCarStatistic.reset();
    ServerComunication::onlinePlayerData.reset();

    if (MyConstant::getSecure(MyConstant::KEY_TOKEN).empty()) {
        if (dialogConnecting) dialogConnecting->setActive(false);
    } else {
        if (dialogConnecting) dialogConnecting->setActive(true);
        ObjectUserLogin user;
        if (MyConstant::getGuestEmail().empty()) {
            user.email = MyConstant::getSecure(MyConstant::KEY_EMAIL);
            user.password = MyConstant::getSecure(MyConstant::KEY_PASSWORD);
        } else {
            user.email = MyConstant::getGuestEmail();
            user.password = MyConstant::getGuestPassword();
        }
        // The sign-in form hears the answer through its subscription.
        if (serverComunication) serverComunication->fastLogin(user).start(*this);
    }
    if (fadeInObject) fadeInObject->setActive(true);
    if (showExtraServerMessage) {
        showExtraServerMessage = false;
        showMessage(extraServerMessage);
    }
}

void LoginSceneManager::showMessage(const std::string& msg) {
    if (toastMessage) toastMessage->show(msg);
}
