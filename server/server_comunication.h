#pragma once
// The one client of the game server. Its state is the game session's, so both
// scenes share it; the component exists to be found by its tag and to survive scene
// changes.
//
// Every call returns a task that is not running yet; the component that wants
// the answer starts it on itself:
//
//   serverComunication->SaveGame(save).start(*this);
//
// The answer arrives in a later frame as one of the events below. Once the
// starting component's object is deactivated or destroyed its tasks are
// dropped: the request still reaches the server, but the answer is not
// handled and no event is raised.
//
// The app binds the HTTP client (bindHttp) and the two base addresses once.
// The server address must be https:// (plain http:// only to a loopback host).
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/session_front.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "records/player_data.h"
#include "records/server_records.h"

namespace engine::http {
class Client;
}
class ServerAnswer;

// The server's answer to one lucky spin: what it drew, or why it refused.
struct SpinAnswer {
    bool answered = false;  // false: no answer (the network, or a body not the server's)
    bool drawn = false;
    std::int32_t resultIndex = 0;  // 1 … 13
    float deder = 0;               // the DEder prize of segment 12
    // The server's counters after it; -1 where the answer has none.
    std::int32_t freespincount = -1;
    std::int32_t xcoinspincount = -1;
    std::string message;  // why it refused
};

class ServerComunication : public engine::Component {
public:
    // One type per meaning: a helper or member made for one answer takes no other.
    template <class Meaning>
    using Message = engine::TaggedEvent<Meaning, const std::string& /*msg*/, bool /*success*/>;
    struct RegisterAnswer;
    struct RegisterAsGuestAnswer;
    struct NormalLoginAnswer;
    struct ForgotPasswordAnswer;
    struct ChangePasswordAnswer;
    struct CheckTimeAnswer;
    struct LogoutAnswer;
    struct FastLoginAnswer;
    struct Top200Answer;
    struct TotalCarStatisticAnswer;
    struct GameSavedAnswer;
    struct ResendEmailAnswer;
    struct BindGuestAccountAnswer;
    struct GameLoadedAnswer;
    struct UserDetailAnswer;
    struct TransferDEderAnswer;
    struct TransferredDEderAnswer;
    using OnRegister = Message<RegisterAnswer>;
    using OnRegisterAsGuest = Message<RegisterAsGuestAnswer>;
    using OnNormalLogin = Message<NormalLoginAnswer>;
    using OnForgotPassword = Message<ForgotPasswordAnswer>;
    using OnChangePassword = Message<ChangePasswordAnswer>;
    using OnCheckTime = Message<CheckTimeAnswer>;
    using OnLogout = Message<LogoutAnswer>;
    using OnFastLogin = Message<FastLoginAnswer>;
    using OnGetTop200 = Message<Top200Answer>;
    using OnGetTotalCarStatistic = Message<TotalCarStatisticAnswer>;
    using OnGameSaved = Message<GameSavedAnswer>;
    using OnResendEmail = Message<ResendEmailAnswer>;
    using OnBindGuestAccount = Message<BindGuestAccountAnswer>;
    using OnGameLoaded = Message<GameLoadedAnswer>;
    using OnGetUserDetail = Message<UserDetailAnswer>;
    using OnTransferDEder = Message<TransferDEderAnswer>;
    using OnGetTransferredDEder = Message<TransferredDEderAnswer>;
    using OnGetRealTime = engine::Event<const std::string& /*timeString*/, bool /*success*/>;
    using OnCarMerge = engine::Event<int /*carID*/, bool /*success*/>;
    using OnSpin = engine::Event<const SpinAnswer&>;
    // The server's DEder balance, from an answer that carries it, and the
    // balance the game had reported when the server made it (NaN: none yet).
    using OnDEderBalance = engine::Event<double /*balance*/, double /*reported*/>;

    // The message of a call that failed in transport (no answer, or an error status).
    static inline const std::string kNetworkError = "Network or connection error.";
    static inline const std::string GAME_VERSION = "1.0.0";

    // What one run of the game shares between its scenes: a GameSession holds
    // it, and the names below stand for the current session's.
    struct Shared {
        Shared();
        ~Shared();
        std::string adStoreLink;
        std::string serverURL;
        // The time service's base address (ends with "/", like serverURL).
        std::string timeServiceURL;
        std::string userRanking;
        std::string toastNotification;
        std::shared_ptr<LoginInfo> loginInfo;
        std::shared_ptr<TopInfo> topDEderInfo;
        std::shared_ptr<TotalCarStatistic> totalCarStatistic;
        std::shared_ptr<PlayerData> onlinePlayerData;
        std::string RESEND_TOKEN;
        // True once an answer carried the server's balance: the server keeps the
        // book, and the game takes its figure instead of adding and subtracting.
        bool serverTellsBalance = false;
        // The balance in the login's user record, for the game scene's start (NaN: none).
        double loginDEder = std::numeric_limits<double>::quiet_NaN();
        // The balance the server's answers are counted against: its figure at the
        // game's start, then the last report it answered (NaN: none yet).
        double reportedDEder = std::numeric_limits<double>::quiet_NaN();
        // The server message the login scene shows as a toast the next time it starts.
        bool showExtraServerMessage = false;
        std::string extraServerMessage;

        OnRegister onRegister;
        OnRegisterAsGuest onRegisterAsGuest;
        OnGetRealTime onGetRealTime;
        OnNormalLogin onNormalLogin;
        OnForgotPassword onForgotPassword;
        OnChangePassword onChangePassword;
        OnCheckTime onCheckTime;
        OnLogout onLogout;
        OnFastLogin onFastLogin;
        OnGetTop200 onGetTop200;
        OnGetTotalCarStatistic onGetTotalCarStatistic;
        OnGameSaved onGameSaved;
        OnResendEmail onResendEmail;
        OnBindGuestAccount onBindGuestAccount;
        OnGameLoaded onGameLoaded;
        OnGetUserDetail onGetUserDetail;
        OnTransferDEder onTransferDEder;
        OnCarMerge onCarMerge;
        OnSpin onSpin;
        OnGetTransferredDEder onGetTransferredDEder;
        OnDEderBalance onDEderBalance;
        // Raised after any request got an answer through (the network works), once
        // that answer's own event is handled; what waits for the network goes now.
        engine::Event<> onRequestAnswered;

        engine::http::Client* http = nullptr;
        ServerComunication* instance = nullptr;
        // The save line and the DEder line: requests that go one at a time.
        struct Lines;
        std::unique_ptr<Lines> lines;
    };
    // The current session's (GameSession::current()).
    static Shared& shared();
    template <auto Member>
    using Field = SessionFront<&ServerComunication::shared, Member>;

    static constexpr Field<&Shared::adStoreLink> adStoreLink{};
    static constexpr Field<&Shared::serverURL> serverURL{};
    static constexpr Field<&Shared::timeServiceURL> timeServiceURL{};
    static constexpr Field<&Shared::userRanking> userRanking{};
    static constexpr Field<&Shared::toastNotification> toastNotification{};
    static constexpr Field<&Shared::loginInfo> loginInfo{};
    static constexpr Field<&Shared::topDEderInfo> topDEderInfo{};
    static constexpr Field<&Shared::totalCarStatistic> totalCarStatistic{};
    static constexpr Field<&Shared::onlinePlayerData> onlinePlayerData{};
    static constexpr Field<&Shared::RESEND_TOKEN> RESEND_TOKEN{};
    static constexpr Field<&Shared::serverTellsBalance> serverTellsBalance{};
    static constexpr Field<&Shared::loginDEder> loginDEder{};
    static constexpr Field<&Shared::reportedDEder> reportedDEder{};

    static constexpr Field<&Shared::onRegister> onRegister{};
    static constexpr Field<&Shared::onRegisterAsGuest> onRegisterAsGuest{};
    static constexpr Field<&Shared::onGetRealTime> onGetRealTime{};
    static constexpr Field<&Shared::onNormalLogin> onNormalLogin{};
    static constexpr Field<&Shared::onForgotPassword> onForgotPassword{};
    static constexpr Field<&Shared::onChangePassword> onChangePassword{};
    static constexpr Field<&Shared::onCheckTime> onCheckTime{};
    static constexpr Field<&Shared::onLogout> onLogout{};
    static constexpr Field<&Shared::onFastLogin> onFastLogin{};
    static constexpr Field<&Shared::onGetTop200> onGetTop200{};
    static constexpr Field<&Shared::onGetTotalCarStatistic> onGetTotalCarStatistic{};
    static constexpr Field<&Shared::onGameSaved> onGameSaved{};
    static constexpr Field<&Shared::onResendEmail> onResendEmail{};
    static constexpr Field<&Shared::onBindGuestAccount> onBindGuestAccount{};
    static constexpr Field<&Shared::onGameLoaded> onGameLoaded{};
    static constexpr Field<&Shared::onGetUserDetail> onGetUserDetail{};
    static constexpr Field<&Shared::onTransferDEder> onTransferDEder{};
    static constexpr Field<&Shared::onCarMerge> onCarMerge{};
    static constexpr Field<&Shared::onSpin> onSpin{};
    static constexpr Field<&Shared::onGetTransferredDEder> onGetTransferredDEder{};
    static constexpr Field<&Shared::onDEderBalance> onDEderBalance{};
    static constexpr Field<&Shared::onRequestAnswered> onRequestAnswered{};

    // The run's HTTP client, bound by the app (nullptr unbinds). Requests of a
    // previous client are forgotten: their answers never come.
    static void bindHttp(engine::http::Client* client);
    static engine::http::Client* http() { return shared().http; }

    // A server call: created by one of the calls, started once by its owner.
    class RequestTask {
    public:
        enum class State { Created, Waiting, Finished };
        struct Plan;

        explicit RequestTask(std::shared_ptr<Plan> plan) : plan_(std::move(plan)) {}
        // Sends the request; the answer is handled in a later frame while
        // `owner`'s object stays active.
        void start(engine::Component& owner);
        State state() const;

    private:
        std::shared_ptr<Plan> plan_;
    };

    // Creation rule: a second client removes itself; the first survives scene changes.
    void awake() override;
    void onDestroy() override;
    // The client that survives scene changes (nullptr before the first login scene).
    static ServerComunication* instance() { return shared().instance; }

    // True while a save or DEder update failed in transport and waits to go
    // again (the top bar's offline marker shows then).
    static bool cloudSavesWaiting();
    // No save on its way, waiting or failed: the last one landed (or was refused).
    static bool cloudSaveIdle();
    // Sends the waiting save and DEder update at once (before the program ends).
    static void sendWaitingNow();

    // ---- account ----
    // Capitalised: "register" is a reserved word.
    [[nodiscard]] RequestTask Register(const ObjectUserRegister& userInfo);
    [[nodiscard]] RequestTask registerAsGuest();
    [[nodiscard]] RequestTask normalLogin(const ObjectUserLogin& userInfo);
    [[nodiscard]] RequestTask fastLogin(const ObjectUserLogin& userInfo);
    [[nodiscard]] RequestTask logout();
    [[nodiscard]] RequestTask forgotPassword(const std::string& data);
    [[nodiscard]] RequestTask changePassword(const std::string& data);
    [[nodiscard]] RequestTask reSendEmail();
    [[nodiscard]] RequestTask bindGuestAccount(const std::string& data);
    // ---- game data and time ----
    // One save at a time reaches the server: a save started while another is
    // on its way waits, and only the newest waiting save is sent (each holds
    // the whole game). A save that fails in transport raises nothing: it
    // waits and goes again with back-off, unless a newer one replaced it. The
    // same holds for updateDEder.
    [[nodiscard]] RequestTask SaveGame(const APISaveData& data);
    [[nodiscard]] RequestTask LoadGame();
    [[nodiscard]] RequestTask mergeCar(const MergeCarAPI& carMerge);
    [[nodiscard]] RequestTask updateDEder(const UpdateDEder& coin);
    [[nodiscard]] RequestTask updateFreeCount(const std::string& data);
    // One lucky spin drawn by the server: `kind` "advert", "deder" or "again" (after a
    // "one more spin"). `requestKey` (from newRequestKey) goes as the Idempotency-Key: the
    // same key again is the same spin, answered with its first draw.
    [[nodiscard]] RequestTask spin(const std::string& kind, const std::string& requestKey);
    [[nodiscard]] RequestTask checkTime(const std::string& data);
    [[nodiscard]] RequestTask getRealTime();
    // ---- community and wallet ----
    [[nodiscard]] RequestTask getTopDEder();
    [[nodiscard]] RequestTask getTotalCarStatistic();
    // The answer's notice stays on the server until it is acknowledged: once the
    // game has been told (the event raised), the client acknowledges it with the
    // answer's "receipt_key", so a lost answer is told again at the next ask.
    [[nodiscard]] RequestTask getTransferredDEder();
    [[nodiscard]] RequestTask acknowledgeTransferredDEder(const std::string& receiptKey);
    [[nodiscard]] RequestTask getUserDetail();
    [[nodiscard]] RequestTask RefferalLevel(std::int32_t level);
    // `requestKey` (from newRequestKey) is sent as the Idempotency-Key; the
    // same key again is the same transfer. Empty: a key of its own.
    [[nodiscard]] RequestTask transferDEder(const TransferInfo& transferInfo, const std::string& requestKey = {});
    // A fresh key for a request that its caller may send more than once.
    static std::string newRequestKey();

    // Empties the remembered e-mail, password and token; the guest's stay.
    static void clearSavedUserPassAndToken();
    // Each character's low byte, decoded as UTF-8; the result is logged.
    static std::string DecodeFromUtf8(const std::string& utf8String);
    // The text as ASCII: every character outside ASCII becomes "?".
    static std::string UTF8toASCII(const std::string& text);

    // The application's version text read as a decimal integer (0 when it is not one).
    static std::int32_t applicationVersion();
};
