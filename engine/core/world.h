#pragma once
// The world: the object tree, scenes, the frame loop and the services the
// game reaches through it. Everything runs on one thread; other threads post
// to the main-thread queue.
//
// One frame, always in this order:
//   main-thread queue → Http → Input → start of new components → update and
//   routines → timers and delayed calls → Animation (tweens) → scene switch →
//   deferred destroys → Render.
// Modules (HTTP, input, tweens, renderers) plug into the named phases with hooks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/object.h"
#include "engine/core/random.h"

namespace engine {

// FrameStart runs before anything else of a frame (a recorded run reads its clock there).
enum class Phase { FrameStart, MainThreadQueue, Http, Input, Update, Animation, Render };

// The screen in pixels (origin top-left, y down) and the one pointer that
// mouse and touch are folded into. The input module keeps it current.
struct ScreenState {
    int width = 450;
    int height = 800;
    Vec2 pointer{};
    bool pointerDown = false;
};

class World {
public:
    explicit World(DeviceClock& clock, std::uint64_t seed = 0x5eed);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects ----
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // Destroys at the end of this frame, or `delaySeconds` (scaled) later.
    void destroy(GameObject& obj, float delaySeconds = 0);
    void dontDestroyOnLoad(GameObject& obj);
    GameObject* findWithTag(std::string_view tag) const;  // first active one
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    GameObject* find(std::string_view name) const;  // first active object with that name
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    void forEachObject(const std::function<void(GameObject&)>& fn) const;  // pre-order, all objects

    // A template builds an object tree under `parent`; references are bound
    // before any awake runs, as a scene file would bind them.
    using Template = std::function<GameObject&(World&, GameObject* parent)>;
    GameObject& instantiate(const Template& tmpl, GameObject* parent = nullptr);

    // Runs `build`, holding back awake/onEnable of everything it creates until
    // it returns. Scene builders and templates run inside one.
    void build(const std::function<void()>& build);

    // ---- scenes ----
    using SceneBuilder = std::function<void(World&)>;
    void registerScene(std::string name, SceneBuilder builder);
    void loadScene(std::string name);  // takes effect after the current frame
    const std::string& activeScene() const { return activeScene_; }
    bool sceneSwitchPending() const { return !pendingScene_.empty(); }

    // ---- time ----
    void frame(float unscaledDeltaSeconds);
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale = 1.0f;
    double time() const { return static_cast<double>(timeMicros_) / 1e6; }
    // Real seconds the frames have covered, whatever the time scale (audio plays in these).
    double unscaledTime() const { return static_cast<double>(unscaledMicros_) / 1e6; }
    std::uint64_t frameCount() const { return frameCount_; }
    // How many times one repeating timer may fire in a single frame.
    int timerCatchUpCap = 100;

    // How many posts of the main-thread queue a frame runs: a replayed run
    // gives the recorded frame's count; unset, every post waiting runs.
    std::function<std::size_t()> mainThreadQuota;
    // How many posts the current (or last) frame ran.
    std::size_t mainThreadRan() const { return mainThreadRan_; }

    // ---- application ----
    void setApplicationPaused(bool paused);

    // ---- services ----
    DeviceClock& clock() const { return clock_; }
    Random& random() { return random_; }
    ScreenState& screen() { return screen_; }
    const ScreenState& screen() const { return screen_; }
    MainThreadQueue& mainThread() { return mainThread_; }

    using Hook = std::function<void(World&)>;
    std::uint64_t addHook(Phase phase, Hook hook);
    // Called by setApplicationPaused after the components: services outside the
    // object tree (stores that batch their writes) act on a pause too.
    std::uint64_t addPauseHook(std::function<void(bool)> hook);
    void removeHook(std::uint64_t id);

    // True when timers, routines, pending scenes or destroys mean the next
    // frame has work even without input (the frame loop may sleep otherwise).
    bool hasScheduledWork() const;
    // Seconds of scaled time until the next timer fires, or a negative value when none.
    double secondsToNextTimer() const;

private:
    friend class Component;
    friend class GameObject;

    struct Timer {
        std::uint64_t id;
        Component* owner;
        std::function<void()> fn;
        std::int64_t dueMicros;
        std::int64_t periodMicros;  // 0 for a one-shot call
        bool cancelled = false;
    };
    struct Routine {
        Component* owner;
        std::function<bool()> step;
        bool dropped = false;
    };
    struct DelayedDestroy {
        GameObject* obj;
        std::int64_t dueMicros;
    };

    void registerComponent(Component& c);
    void componentAttached(Component& c);
    void activate(GameObject& obj);    // after obj became active in hierarchy
    void deactivate(GameObject& obj);  // before/after it stopped being active
    void awakeAndEnable(Component& c);
    void disableComponent(Component& c);
    void endLife(Component& c);  // drops routines, ends the life token
    void runStarts();
    void runUpdates();
    void runTimers();
    void runSceneSwitch();
    void runDestroys();
    void destroyNow(GameObject& obj);
    void runHooks(Phase phase);
    void forgetComponent(Component& c);
    std::unique_ptr<GameObject> detach(GameObject& obj);

    DeviceClock& clock_;
    Random random_;
    ScreenState screen_;
    MainThreadQueue mainThread_;

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> components_;  // creation order; nulls are removed between walks
    std::uint64_t nextOrder_ = 1;
    int buildDepth_ = 0;
    std::vector<Component*> heldBack_;
    std::uint64_t buildFirstOrder_ = 0;  // the first component of the outermost build

    std::vector<Timer> timers_;
    std::uint64_t nextTimerId_ = 1;
    std::vector<Routine> routines_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;

    std::map<std::string, SceneBuilder> scenes_;
    std::string activeScene_;
    std::string pendingScene_;

    std::map<Phase, std::vector<std::pair<std::uint64_t, Hook>>> hooks_;
    std::vector<std::pair<std::uint64_t, std::function<void(bool)>>> pauseHooks_;
    std::uint64_t nextHookId_ = 1;

    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    std::int64_t timeMicros_ = 0;
    std::int64_t unscaledMicros_ = 0;
    std::uint64_t frameCount_ = 0;
    std::size_t mainThreadRan_ = 0;
};

}  // namespace engine
