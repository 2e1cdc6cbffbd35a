#include "server/server_comunication.h"

#include "core/my_constant.h"
#include "engine/core/world.h"

void ServerComunication::awake() {
    if (world().findGameObjectsWithTag(MyConstant::TAG_SERVER_COMUNICATION).size() >= 2) {
        world().destroy(gameObject());
        return;
    }
    world().dontDestroyOnLoad(gameObject());
}

void ServerComunication::resetSharedState() {
    serverURL.clear();
    userRanking.clear();
    toastNotification.clear();
    loginInfo.reset();
    topDEderInfo.reset();
    totalCarStatistic.reset();
    onlinePlayerData.reset();
    RESEND_TOKEN.clear();
    for (auto* e : {&onRegister, &onRegisterAsGuest, &onNormalLogin, &onForgotPassword, &onChangePassword, &onCheckTime,
                    &onLogout, &onFastLogin, &onGetTop200, &onGetTotalCarStatistic, &onGameSaved, &onResendEmail,
                    &onBindGuestAccount, &onGameLoaded, &onGetUserDetail, &onTransferDEder, &onGetTransferredDEder})
        e->clear();
    onGetRealTime.clear();
    onCarMerge.clear();
}
