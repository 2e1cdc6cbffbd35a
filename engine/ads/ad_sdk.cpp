#include "engine/ads/ad_sdk.h"

#include <algorithm>
#include <chrono>

#include "engine/core/class_level_state.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

const bool AdSdk::registered_ = ClassLevelState::add("AdSdk", [] { initialized_ = false; });

std::shared_ptr<RewardedAd> RewardedAd::create(std::string unitId) {
    return std::shared_ptr<RewardedAd>(new RewardedAd(std::move(unitId)));
}

void RewardedAd::LoadAd(const AdRequest& request) {
    // An advert object loads once, even if that load fails, so another attempt needs a new object.
    // With no SDK the state stays Created and the same object can still be loaded later.
    if (state_ != State::Created) return;
    auto* sdk = AdSdk::current();
    if (!sdk) {
        Log::error("Ads: no SDK in this run; the advert for " + unitId_ + " cannot load");
        return;
    }
    // The house network serves test adverts only, and only to a registered test device.
    if (request.testDevices().empty() || unitId_.empty()) {
        Log::warning("Ads: a request needs a unit identifier and a test device");
        state_ = State::Loading;
        // The refusal takes the same queued route as a real answer, so a caller may subscribe
        // after LoadAd returns. The captured self keeps the advert alive until then.
        sdk->dispatch(0, [self = shared_from_this()] {
            return std::function<void()>([self] {
                self->state_ = State::FailedToLoad;
                self->OnAdFailedToLoad.raise();
            });
        });
        return;
    }
    state_ = State::Loading;
    sdk->load(shared_from_this());
}

void RewardedAd::Show() {
    if (state_ != State::Loaded) return;
    if (auto* sdk = AdSdk::current()) sdk->show(shared_from_this());
}

// ---- the SDK ----

AdSdk::AdSdk(World& world, const DeviceClock& clock, AdSettings settings)
    : world_(world), clock_(clock), settings_(std::move(settings)), fillDraws_(settings_.seed) {
    settings_.fillRate = std::clamp(settings_.fillRate, 0.0, 1.0);
    settings_.fillDelaySeconds = std::max(0.0, settings_.fillDelaySeconds);
    settings_.advertSeconds = std::max(0.0, settings_.advertSeconds);
    hook_ = world_.addHook(Phase::Update, [this](World& w) {
        advance(w.unscaledDeltaTime());
        // A clock that moves by itself wakes the worker at the fill's time; a manual one moves
        // only between frames, so the worker looks again when it has moved, and only then.
        if (inFlight_.load() > 0 && !clock_.movesByItself()) {
            const auto now = clock_.monotonicMicros();
            if (now != nudgedAt_) {
                nudgedAt_ = now;
                // Taken and let go first, so the worker is either waiting or has not yet read the clock.
                { std::lock_guard lock(mutex_); }
                wake_.notify_all();
            }
        }
#ifdef __EMSCRIPTEN__
        // The browser build has one thread: the frames stand in for the worker.
        std::unique_lock lock(mutex_);
        while (runDueJob(lock)) {
        }
#endif
    });
#ifndef __EMSCRIPTEN__
    worker_ = std::thread([this] { workerLoop(); });
#endif
    current_ = this;
}

AdSdk::~AdSdk() {
    {
        // Setting the flag under the mutex means the worker cannot miss the wake-up between
        // testing stop_ and going to sleep. The join lets a running job finish before the members
        // it uses are destroyed.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    world_.removeHook(hook_);
    if (current_ == this) current_ = nullptr;
}

// The stand-in has nothing to set up; the completion still arrives through the
// queue, at the start of the next frame, as a real SDK's callback would.
void AdSdk::initialize(World& world, std::function<void()> onComplete) {
    world.mainThread().post([done = std::move(onComplete)] {
        initialized_ = true;
        if (done) done();
    });
}

void AdSdk::load(std::shared_ptr<RewardedAd> ad) {
    dispatch(settings_.fillDelaySeconds, [this, ad] {
        // The worker alone draws, so the fills follow the seed in the order of the loads.
        const bool filled = std::uniform_real_distribution<double>(0, 1)(fillDraws_) < settings_.fillRate;
        // The job uses the SDK, which outlives it through the join, but this callback may still be
        // queued after that and so captures the advert alone.
        return std::function<void()>([ad, filled] {
            ad->state_ = filled ? RewardedAd::State::Loaded : RewardedAd::State::FailedToLoad;
            filled ? ad->OnAdLoaded.raise() : ad->OnAdFailedToLoad.raise();
        });
    });
}

void AdSdk::show(std::shared_ptr<RewardedAd> ad) {
    // Both refusals leave the advert Loaded, so it can be shown later.
    if (showing_) return;  // one advert on screen at a time
    if (!presenter_) {
        Log::error("Ads: nothing can show the advert for " + ad->unitId());
        return;
    }
    ad->state_ = RewardedAd::State::Showing;
    showing_ = std::move(ad);
    shownSeconds_ = 0;
    presenter_->showAdvert(showing_->unitId());
}

double AdSdk::secondsLeft() const { return showing_ ? std::max(0.0, settings_.advertSeconds - shownSeconds_) : 0.0; }

void AdSdk::advance(float unscaledDt) {
    // Unscaled time keeps the countdown independent of the game's time scale.
    if (showing_) shownSeconds_ += unscaledDt;
}

void AdSdk::closeAdvert() {
    if (!showing_) return;
    // The reward comes with the close, so the player sees what it pays once the advert is gone.
    const bool earned = secondsLeft() <= 0;
    auto ad = std::move(showing_);
    // Cleared before hideAdvert, so a presenter that calls closeAdvert again from there returns at
    // once.
    showing_ = nullptr;
    ad->state_ = RewardedAd::State::Used;
    if (presenter_) presenter_->hideAdvert();
    dispatch(0, [ad, earned] {
        return std::function<void()>([ad, earned] {
            if (earned) ad->OnUserEarnedReward.raise();
            ad->OnAdClosed.raise();
        });
    });
}

void AdSdk::dispatch(double delaySeconds, std::function<std::function<void()>()> job) {
    const auto due = clock_.monotonicMicros() + static_cast<std::int64_t>(delaySeconds * 1e6);
    ++inFlight_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({due, std::move(job)});
    }
    wake_.notify_all();
}

void AdSdk::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_) return;
        if (jobs_.empty()) {
            wake_.wait(lock);
            continue;
        }
        if (!runDueJob(lock)) {
            auto next = std::min_element(jobs_.begin(), jobs_.end(),
                                         [](const Job& a, const Job& b) { return a.dueMicros < b.dueMicros; });
            // On a real clock this is the time left; a manual one is woken by the frames that move it.
            wake_.wait_for(lock, std::chrono::microseconds(next->dueMicros - clock_.monotonicMicros()));
        }
    }
}

bool AdSdk::runDueJob(std::unique_lock<std::mutex>& lock) {
    if (jobs_.empty()) return false;
    // The earliest due job first; jobs due together keep their order.
    auto next = std::min_element(jobs_.begin(), jobs_.end(),
                                 [](const Job& a, const Job& b) { return a.dueMicros < b.dueMicros; });
    if (clock_.monotonicMicros() < next->dueMicros) return false;
    auto work = std::move(next->work);
    jobs_.erase(next);
    lock.unlock();
    auto deliver = work();
    world_.mainThread().post(std::move(deliver));
    lock.lock();
    --inFlight_;
    activity_.notify_all();
    return true;
}

bool AdSdk::waitingForTheFrames() const {
    if (clock_.movesByItself()) return false;
    // A job the worker has taken is not in the list any more: it is running and will post.
    if (static_cast<std::size_t>(inFlight_.load()) != jobs_.size()) return false;
    const auto now = clock_.monotonicMicros();
    return std::none_of(jobs_.begin(), jobs_.end(), [now](const Job& j) { return j.dueMicros <= now; });
}

void AdSdk::waitForActivity(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (inFlight_.load() == 0 || waitingForTheFrames()) return;
    activity_.wait_for(lock, std::chrono::milliseconds(timeoutMs));
}

bool AdSdk::waitUntilIdle(int timeoutMs) {
    std::unique_lock lock(mutex_);
    activity_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return inFlight_.load() == 0 || waitingForTheFrames(); });
    return inFlight_.load() == 0;
}

}  // namespace engine
