#pragma once
// The lucky spin: a wheel of 13 segments turned by two rotations, paid by an
// advert watch or 0.5 DEder, each limited by a counter the server keeps. With a
// server the server draws (the wheel turns while it answers); a game without
// one draws itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/balances.h"
#include "engine/core/object.h"
#include "shell/toast_message.h"

class GameController;
class PopupReward;
struct SpinAnswer;
class UIController;
namespace engine {
class Label;
class TweenRotation;
}  // namespace engine

class DialogSpin : public engine::Component {
public:
    static constexpr float kDEderSpinPrice = 0.5f;

    GameController* gameController = nullptr;
    engine::GameObject* spinWheel = nullptr;
    std::int32_t resultIndex = 1;
    PopupReward* popupReward = nullptr;
    bool isSprinning = false;
    std::int64_t totalRate = 0;  // wide: the server may send weights whose sum passes 32 bits
    std::int64_t rewardGold = 0;
    UIController* uiController = nullptr;
    engine::Label* lblDEderWatchTime = nullptr;
    engine::Label* lblFreeSpinWatchTime = nullptr;
    engine::Label* lblTotalDEderInSpin = nullptr;  // the DEder balance, kept by the dialog while it shows
    // The line under the buttons: `spinHint` while both kinds of spin last,
    // otherwise when the used-up ones come back (the server's next day).
    engine::Label* lblRefill = nullptr;
    std::string spinHint;
    // The wheel's two rotations: the fast turns, then the stop on the result.
    engine::TweenRotation* rotationTurns = nullptr;
    engine::TweenRotation* rotationStop = nullptr;
    MERGEROAD_REQUIRES(gameController, spinWheel, popupReward, uiController, lblDEderWatchTime, lblFreeSpinWatchTime,
                       lblRefill, rotationTurns, rotationStop, lblTotalDEderInSpin)

    // The 0-based entry that a draw r in 0 … sum − 1 lands on: the first whose
    // running sum is greater than r, so each entry has exactly its weight's
    // chances. The last entry for an r past the sum.
    static std::size_t pickWeighted(std::span<const std::int32_t> weights, std::int64_t r);
    // The 13 segments share the whole turn, so no sliver is left between the last and the first.
    static constexpr float kSegmentDegrees = 360.0f / 13;
    // The wheel's stop angle for a segment: its middle.
    static float stopAngle(std::int32_t segment) { return (static_cast<float>(segment) - 0.5f) * kSegmentDegrees; }

    void onEnable() override;
    void onDisable() override;
    // The time left on the refill line counts down while the dialog shows.
    void update() override;

    void updateWatchTimeLabel();
    void showBalances(const Balances& balances);
    // What the refill line says now: the hint, or when the used-up spins come back.
    std::string refillText() const;
    void getSpinWithAds();
    void getSpinWithDEder();
    void onGetFreeSpin();
    void spin();
    void finishInitSpin();
    void showReward();

    // A paid spin the server draws, kept (in the preferences too) from the payment until its
    // prize is handed out: a lost answer, a closed dialog or a restart loses nothing, and every
    // try sends the same key, so the server draws it once.
    struct PendingSpin {
        std::string account;       // whose spin: the login's e-mail
        std::string kind;          // "advert", "deder" or "again"
        std::string key;           // its Idempotency-Key
        std::int32_t segment = 0;  // the server's draw; 0 until it answered
        float deder = 0;           // segment 12's prize
    };
    const std::optional<PendingSpin>& pendingSpin() const { return pending_; }
    // Whether the server draws: the game plays with one.
    bool serverDraws() const;
    void onSpinAnswer(const SpinAnswer& answer);
    static constexpr float kLongestRetrySeconds = 8;

private:
    void toast(const std::string& text, ToastTone tone);
    void startTurns();
    void sendPending();
    void keepPending();
    void dropPending();
    std::string nextKind_ = "advert";  // what the next spin() is paid with
    std::optional<PendingSpin> pending_;
    bool asking_ = false;     // its request is on its way
    bool turnsDone_ = false;  // the first rotation ended before the answer came
    bool offline_ = false;    // its last try got no answer
    float retryDelay_ = 0;
    std::uint64_t retryTimer_ = 0;
    struct RefillKey {
        std::int64_t second = -1;
        std::int32_t freeSpins = 0, dederSpins = 0;
        bool offline = false;
        bool operator==(const RefillKey&) const = default;
    };
    RefillKey refillShownFor_{};
};
