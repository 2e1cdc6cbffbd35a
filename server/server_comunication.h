#pragma once
// The one client of the game server. Its state is class-level so both scenes
// share it; the component exists to be found by its tag and to survive scene
// changes.
#include <memory>
#include <string>

#include "core/player_data.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "server/records.h"

class ServerComunication : public engine::Component {
public:
    using OnMessage = engine::Event<const std::string& /*msg*/, bool /*success*/>;
    using OnGetRealTime = engine::Event<const std::string& /*timeString*/, bool /*success*/>;
    using OnCarMerge = engine::Event<int /*carID*/, bool /*success*/>;

    static inline const std::string GAME_VERSION = "1.0.0";
    static inline std::string adStoreLink;
    static inline std::string serverURL;
    static inline std::string userRanking;
    static inline std::string toastNotification;
    static inline std::shared_ptr<LoginInfo> loginInfo;
    static inline std::shared_ptr<TopInfo> topDEderInfo;
    static inline std::shared_ptr<TotalCarStatistic> totalCarStatistic;
    static inline std::shared_ptr<PlayerData> onlinePlayerData;

    static inline OnMessage onRegister;
    static inline OnMessage onRegisterAsGuest;
    static inline OnGetRealTime onGetRealTime;
    static inline OnMessage onNormalLogin;
    static inline OnMessage onForgotPassword;
    static inline OnMessage onChangePassword;
    static inline OnMessage onCheckTime;
    static inline OnMessage onLogout;
    static inline OnMessage onFastLogin;
    static inline OnMessage onGetTop200;
    static inline OnMessage onGetTotalCarStatistic;
    static inline OnMessage onGameSaved;
    static inline OnMessage onResendEmail;
    static inline OnMessage onBindGuestAccount;
    static inline OnMessage onGameLoaded;
    static inline OnMessage onGetUserDetail;
    static inline OnMessage onTransferDEder;
    static inline OnCarMerge onCarMerge;
    static inline OnMessage onGetTransferredDEder;

    static inline std::string RESEND_TOKEN;

    // Creation rule: a second client removes itself; the first survives scene changes.
    void awake() override;

    // Puts every class-level field and event back to its initial state (tests).
    static void resetSharedState();
};
