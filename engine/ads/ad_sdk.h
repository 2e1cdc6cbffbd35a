#pragma once
// The advertising SDK: rewarded adverts for a unit identifier, loaded with a
// request that registers a test device, shown full screen by a presenter the
// game supplies. The fill is decided on the SDK's worker thread, as a real
// network's answer would arrive; every callback reaches the game through the
// world's main-thread queue, so the game sees it at the start of a later frame.
// The fill delay runs on the platform's monotonic clock, so a manual clock
// decides when a fill is due; the frames wake the worker to look again.
//
//   engine::AdSdk sdk(world, clock, settings);     // one per run, before the world ends
//   auto ad = engine::RewardedAd::create(unitId);
//   connection = ad->OnAdLoaded.subscribe([] { ... });
//   ad->LoadAd(engine::AdRequest::Builder().AddTestDevice(id).Build());
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/event.h"

namespace engine {

class World;

struct AdSettings {
    double fillDelaySeconds = 0.5;  // time the network takes to answer a load (on the platform's clock)
    double fillRate = 1.0;          // share of loads that are filled, 0 … 1
    double advertSeconds = 5;       // how long an advert plays before it may be closed with its reward
    std::string unitId = "merge-road-rewarded-house";
    std::string testDeviceId = "7E57DE71CE00000000000000000000AD";
    std::uint64_t seed = 0xad5eed;  // the fill draws
};

class AdRequest {
public:
    class Builder;
    const std::vector<std::string>& testDevices() const { return testDevices_; }

private:
    std::vector<std::string> testDevices_;
};

class AdRequest::Builder {
public:
    Builder& AddTestDevice(std::string deviceId) {
        request_.testDevices_.push_back(std::move(deviceId));
        return *this;
    }
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

// What the game draws while an advert plays: it shows its overlay on
// showAdvert, reads the SDK's countdown, and calls AdSdk::closeAdvert when the
// player closes it.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    virtual void showAdvert(const std::string& unitId) = 0;
    virtual void hideAdvert() = 0;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    enum class State { Created, Loading, Loaded, FailedToLoad, Showing, Used };

    // Raised on the main thread only.
    Event<> OnAdLoaded;
    Event<> OnAdFailedToLoad;
    Event<> OnAdClosed;
    Event<> OnUserEarnedReward;

    static std::shared_ptr<RewardedAd> create(std::string unitId);

    const std::string& unitId() const { return unitId_; }
    State state() const { return state_; }
    // Starts a load; the outcome arrives as OnAdLoaded or OnAdFailedToLoad.
    // A second load of the same object is ignored.
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return state_ == State::Loaded; }
    // Plays the advert full screen; an advert that has not loaded shows nothing.
    void Show();

private:
    friend class AdSdk;
    explicit RewardedAd(std::string unitId) : unitId_(std::move(unitId)) {}
    std::string unitId_;
    State state_ = State::Created;
};

class AdSdk {
public:
    AdSdk(World& world, const DeviceClock& clock, AdSettings settings);
    ~AdSdk();  // stops the worker; callbacks not yet delivered are dropped
    AdSdk(const AdSdk&) = delete;
    AdSdk& operator=(const AdSdk&) = delete;

    // The run's SDK (the one alive), or nullptr.
    static AdSdk* current() { return current_; }

    // The completion arrives through the queue of `world`.
    static void initialize(World& world, std::function<void()> onComplete);
    static bool initialized() { return initialized_; }

    const AdSettings& settings() const { return settings_; }

    void setPresenter(AdPresenter* presenter) { presenter_ = presenter; }
    AdPresenter* presenter() const { return presenter_; }

    // ---- the advert on screen ----
    bool showing() const { return showing_ != nullptr; }
    double secondsLeft() const;
    // The player closes the advert: the reward, then the close, once it has
    // played to the end; only the close before (an early close).
    void closeAdvert();

    // ---- waiting for the worker (headless runs and tests) ----
    // Loads and callbacks handed to the worker and not yet posted to the queue.
    int inFlight() const { return inFlight_.load(); }
    // Both return at once when all that is in flight waits for a manual clock
    // to move, which only the frames do.
    // Blocks until the worker has posted something or `timeoutMs` passed.
    void waitForActivity(int timeoutMs);
    // Blocks until nothing is in flight or `timeoutMs` passed; true when idle.
    bool waitUntilIdle(int timeoutMs);

private:
    friend class RewardedAd;
    void load(std::shared_ptr<RewardedAd> ad);
    void show(std::shared_ptr<RewardedAd> ad);
    // Hands `job` to the worker, which posts `deliver` to the main thread
    // once `job` has run (after `delaySeconds` on the clock).
    void dispatch(double delaySeconds, std::function<std::function<void()>()> job);
    void advance(float unscaledDt);
    void workerLoop();
    // Runs the earliest job if it is due (unlocking while it runs); false when none is.
    bool runDueJob(std::unique_lock<std::mutex>& lock);
    // Under the lock: nothing can be posted before the clock moves, and it does not move by itself.
    bool waitingForTheFrames() const;

    World& world_;
    const DeviceClock& clock_;
    AdSettings settings_;
    AdPresenter* presenter_ = nullptr;
    std::shared_ptr<RewardedAd> showing_;
    double shownSeconds_ = 0;
    std::uint64_t hook_ = 0;

    std::mt19937_64 fillDraws_;  // used on the worker only
    std::mutex mutex_;
    std::condition_variable wake_;      // the worker: a job or the stop
    std::condition_variable activity_;  // waiters: something was posted
    struct Job {
        std::int64_t dueMicros;  // on the clock's monotonic time
        std::function<std::function<void()>()> work;
    };
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::atomic<int> inFlight_{0};
    std::int64_t nudgedAt_ = -1;  // the manual clock's reading the worker was last woken for (frame thread only)
    std::thread worker_;

    static inline AdSdk* current_ = nullptr;
    static inline bool initialized_ = false;
    static const bool registered_;
};

}  // namespace engine
