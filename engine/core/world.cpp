/*
 * Owns the object tree and drives it frame by frame: hooks, starts, updates, routines, timers,
 * scene switches and destroys run in a fixed order. Components sit in one flat list in creation
 * order, which the per-frame walks follow, while objects are owned by their parent or by the root
 * list. Handlers may create, disable or destroy things during a walk, so walks go by index,
 * removals first leave a null or a flag, and the lists are compacted afterwards. Waking is held
 * back while a build runs, and object destruction is queued until the end of the frame.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

World::World(DeviceClock& clock, std::uint64_t seed) : clock_(clock), random_(seed) {}

World::~World() {
    // Every component hears onDisable while all objects still exist, then
    // onDestroy, so handlers can unsubscribe from longer-lived things safely.
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i]->activeInHierarchy()) deactivate(*roots_[i]);
    for (Component* c : std::vector<Component*>(components_))
        if (c && !c->destroyed_ && c->awoken_) c->onDestroy();
    timers_.clear();
    routines_.clear();
    components_.clear();
    roots_.clear();
}

// ---- objects ----

GameObject& World::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *obj;
    ref.parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(obj));
    else
        roots_.push_back(std::move(obj));
    return ref;
}

void World::destroy(GameObject& obj, float delaySeconds) {
    if (delaySeconds > 0) {
        // The due time is in scaled microseconds: a delay of 1.5 at time 2,000,000 falls due at
        // 3,500,000. The object is not marked pending yet, so the find methods still return it
        // until then.
        delayedDestroys_.push_back({&obj, timeMicros_ + std::llround(static_cast<double>(delaySeconds) * 1e6)});
        return;
    }
    // Keeps an object in the queue at most once, however often it is destroyed.
    if (obj.pendingDestroy_) return;
    obj.pendingDestroy_ = true;
    destroyQueue_.push_back(&obj);
}

void World::dontDestroyOnLoad(GameObject& obj) {
    GameObject* root = &obj;
    while (root->parent_) root = root->parent_;
    // The mark goes on the root because a scene switch looks only at roots; the whole tree above
    // and beside the object survives with it.
    root->persistent_ = true;
}

void World::forEachObject(const std::function<void(GameObject&)>& fn) const {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        fn(o);
        // The size is read again on each step, so children that fn adds to this object are visited
        // too.
        for (std::size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
    };
    for (std::size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
}

std::vector<GameObject*> World::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    forEachObject([&](GameObject& o) {
        if (o.tag == tag && !o.pendingDestroy_ && o.activeInHierarchy()) found.push_back(&o);
    });
    return found;
}

GameObject* World::findWithTag(std::string_view tag) const {
    auto all = findGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

GameObject* World::find(std::string_view name) const {
    GameObject* found = nullptr;
    forEachObject([&](GameObject& o) {
        if (!found && o.name == name && !o.pendingDestroy_ && o.activeInHierarchy()) found = &o;
    });
    return found;
}

GameObject& World::instantiate(const Template& tmpl, GameObject* parent) {
    GameObject* made = nullptr;
    build([&] { made = &tmpl(*this, parent); });
    return *made;
}

void World::build(const std::function<void()>& fn) {
    // Nested builds share the outermost one's starting order, so the check below covers everything
    // made inside it.
    if (buildDepth_++ == 0) buildFirstOrder_ = nextOrder_;
    fn();
    // Only the outermost build wakes components; an inner one leaves its own on the held-back
    // list.
    if (--buildDepth_ > 0) return;
#ifndef NDEBUG
    // Every component this build made, active or not, before any wakes: a
    // reference its builder forgot is one loud line.
    std::vector<Component*> made;
    // Orders rise along the list, so walking from the back can stop at the first component older
    // than this build.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        if (!*it) continue;
        if ((*it)->order_ < buildFirstOrder_) break;
        made.push_back(*it);
    }
    std::reverse(made.begin(), made.end());
    for (const auto& line : Component::unboundReferences(made)) Log::error("Wiring: " + line);
#endif
    while (!heldBack_.empty()) {
        // Taking the list out first leaves it empty, so an awake that runs a build of its own
        // drains only what that build made.
        auto batch = std::move(heldBack_);
        heldBack_.clear();
        for (Component* c : batch) {
            c->heldBack_ = false;
            // A component on an inactive object stays asleep here; activate wakes it later.
            if (!c->destroyed_ && c->object_->activeInHierarchy()) awakeAndEnable(*c);
        }
    }
}

// Moves ownership out of the parent or root list, so the caller's pointer decides when the object
// is freed. Gives null when the object is not in its list.
std::unique_ptr<GameObject> World::detach(GameObject& obj) {
    auto& list = obj.parent_ ? obj.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &obj) {
            auto owned = std::move(*it);
            list.erase(it);
            return owned;
        }
    return nullptr;
}

// ---- lifecycle ----

void World::registerComponent(Component& c) {
    c.order_ = nextOrder_++;
    components_.push_back(&c);
}

void World::awakeAndEnable(Component& c) {
    if (c.destroyed_) return;
    if (buildDepth_ > 0) {
        // The flag keeps a component from being queued twice when several activations reach it
        // during one build.
        if (!c.heldBack_) {
            c.heldBack_ = true;
            heldBack_.push_back(&c);
        }
        return;
    }
    // endLife drops this token on deactivation, so a component that is switched on again gets a
    // new one.
    if (!c.life_) c.life_ = std::make_shared<int>(0);
    if (!c.awoken_) {
        // Set before the call, so an activation triggered from inside awake does not run it a
        // second time.
        c.awoken_ = true;
        c.awake();
    }
    // Checked after awake because that handler may have disabled or destroyed the component, or
    // switched its object off.
    if (c.enabled_ && !c.enabledCalled_ && !c.destroyed_ && c.object_->activeInHierarchy()) {
        c.enabledCalled_ = true;
        c.onEnable();
    }
}

void World::disableComponent(Component& c) {
    // Pairs each onDisable with an earlier onEnable; a repeated call does nothing.
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    c.onDisable();
}

void World::endLife(Component& c) {
    c.life_.reset();
    // Routines are only marked, since runUpdates may be walking the list by index. Timers are left
    // alone here and are cancelled only in forgetComponent.
    for (auto& r : routines_)
        if (r.owner == &c) r.dropped = true;
}

void World::activate(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) awakeAndEnable(*obj.components_[i]);
    for (std::size_t i = 0; i < obj.children_.size(); ++i) {
        GameObject& child = *obj.children_[i];
        // The parent is asked again for each child, because a handler that just ran may have
        // switched it off.
        if (child.active_ && obj.activeInHierarchy()) activate(child);
    }
}

void World::deactivate(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component& c = *obj.components_[i];
        disableComponent(c);
        endLife(c);
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i) {
        GameObject& child = *obj.children_[i];
        if (child.active_) deactivate(child);
    }
}

void World::forgetComponent(Component& c) {
    c.destroyed_ = true;
    std::erase(heldBack_, &c);
    auto it = std::find(components_.begin(), components_.end(), &c);
    // The slot is nulled rather than erased so that indexes of a walk in progress still hold;
    // frame removes the nulls once its walks are over.
    if (it != components_.end()) *it = nullptr;
    for (auto& t : timers_)
        if (t.owner == &c) t.cancelled = true;
    for (auto& r : routines_)
        if (r.owner == &c) r.dropped = true;
    c.life_.reset();
}

void World::destroyNow(GameObject& obj) {
    // The whole subtree hears onDisable before any of it hears onDestroy.
    if (obj.activeInHierarchy()) deactivate(obj);
    std::function<void(GameObject&)> finish = [&](GameObject& o) {
        for (auto& c : o.components_) {
            if (c->destroyed_) continue;
            if (c->awoken_) c->onDestroy();
            forgetComponent(*c);
        }
        // Parents hear onDestroy before their children, and nothing is freed until the entire
        // subtree is finished.
        for (std::size_t i = 0; i < o.children_.size(); ++i) finish(*o.children_[i]);
        // Both queues hold plain pointers, so the object must leave them before it is freed.
        std::erase(destroyQueue_, &o);
        std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) { return d.obj == &o; });
    };
    finish(obj);
    auto owned = detach(obj);  // freed here, children with it
}

// ---- scenes ----

void World::registerScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

void World::loadScene(std::string name) {
    if (!scenes_.count(name)) {
        Log::error("Scene '" + name + "' is not registered");
        return;
    }
    pendingScene_ = std::move(name);
}

void World::runSceneSwitch() {
    if (pendingScene_.empty()) return;
    std::string name = std::move(pendingScene_);
    // Cleared before any handler runs: a loadScene called while objects are destroyed or built
    // sets it anew and takes effect in the next frame.
    pendingScene_.clear();
    // Collected first because destroyNow erases from the root list.
    std::vector<GameObject*> leaving;
    for (auto& r : roots_)
        if (!r->persistent_) leaving.push_back(r.get());
    for (GameObject* o : leaving) destroyNow(*o);
    activeScene_ = name;
    // Run from a copy, so the builder may register a scene under its own name again.
    auto builder = scenes_[name];
    build([&] { builder(*this); });
}

// ---- frame ----

void World::frame(float unscaledDeltaSeconds) {
    // Written as a negation so that NaN becomes zero along with negative values.
    if (!(unscaledDeltaSeconds > 0)) unscaledDeltaSeconds = 0;
    unscaledDeltaTime_ = unscaledDeltaSeconds;
    // A negative scale counts as zero, so scaled time never runs backwards. With a scale of 0.5, a
    // frame of 0.02 seconds adds 10,000 microseconds to scaled time and 20,000 to unscaled time.
    deltaTime_ = unscaledDeltaSeconds * std::max(0.0f, timeScale);
    timeMicros_ += std::llround(static_cast<double>(deltaTime_) * 1e6);
    unscaledMicros_ += std::llround(static_cast<double>(unscaledDeltaSeconds) * 1e6);
    ++frameCount_;

    runHooks(Phase::FrameStart);
    // A replay waits for the advert worker's callbacks its recording ran in this frame.
    mainThreadRan_ =
        mainThreadQuota ? mainThread_.drainExactly(mainThreadQuota(), std::chrono::seconds(10)) : mainThread_.drain();
    runHooks(Phase::MainThreadQueue);
    runHooks(Phase::Http);
    runHooks(Phase::Input);
    runStarts();
    runUpdates();
    runHooks(Phase::Update);
    runTimers();
    runHooks(Phase::Animation);
    runSceneSwitch();
    runDestroys();
    // The walks over components are done by now, so closing the gaps shifts no index in use.
    std::erase(components_, nullptr);
    runHooks(Phase::Render);
}

void World::runStarts() {
    bool any = true;
    // Passes repeat until one starts nothing, so a component created and enabled by another's
    // start is started in the same frame.
    while (any) {
        any = false;
        const std::size_t n = components_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = components_[i];
            if (!c || c->started_ || !c->enabledCalled_ || c->destroyed_) continue;
            c->started_ = true;
            any = true;
            c->start();
        }
    }
}

void World::runUpdates() {
    // The count is fixed up front: a component added by an update waits for the next frame, where
    // runStarts reaches it first.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->enabledCalled_ && !c->destroyed_) c->update();
    }
    // A routine added during this loop likewise takes its first step in the next frame.
    const std::size_t r = routines_.size();
    for (std::size_t i = 0; i < r; ++i) {
        if (routines_[i].dropped) continue;
        auto step = routines_[i].step;  // the vector may grow while it runs
        if (!step()) routines_[i].dropped = true;
    }
    std::erase_if(routines_, [](const Routine& x) { return x.dropped; });
}

void World::runTimers() {
    // Fire every timer due within this frame in order of due time, so one long
    // frame and many short ones call the same things in the same order.
    std::map<std::uint64_t, int> fired;
    // Searches afresh after every call, since a callback may add or cancel timers. Equal due times
    // go by lower id.
    for (;;) {
        Timer* next = nullptr;
        for (auto& t : timers_)
            if (!t.cancelled && t.dueMicros <= timeMicros_ &&
                (!next || t.dueMicros < next->dueMicros || (t.dueMicros == next->dueMicros && t.id < next->id)))
                next = &t;
        if (!next) break;
        const std::uint64_t id = next->id;
        if (next->periodMicros > 0) {
            if (++fired[id] > timerCatchUpCap) {
                // Too far behind: skip the missed calls but keep the phase.
                const auto behind = timeMicros_ - next->dueMicros;
                // With a period of 10,000 and a cap of 100, a timer first due at 10,000 in a frame
                // ending at 2,005,000 fires 100 times and is then due at 1,010,000. It is 995,000
                // behind, so it moves on by 100 periods to 2,010,000, the first due time after
                // now.
                next->dueMicros += (behind / next->periodMicros + 1) * next->periodMicros;
                continue;
            }
            next->dueMicros += next->periodMicros;
        } else {
            // Marked before the call, so the next search passes over it; the entry itself is
            // erased after the loop.
            next->cancelled = true;
        }
        auto fn = next->fn;  // `next` may dangle once fn adds timers
        fn();
    }
    std::erase_if(timers_, [](const Timer& t) { return t.cancelled; });
}

void World::runDestroys() {
    for (auto& d : delayedDestroys_)
        if (d.dueMicros <= timeMicros_ && d.obj) {
            // Only queues the object, so it goes through the loop below in this same frame.
            destroy(*d.obj);
            d.obj = nullptr;
        }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return d.obj == nullptr; });
    // Looks at the front again each time because onDestroy may queue further objects, which then
    // go in this frame too.
    while (!destroyQueue_.empty()) {
        GameObject* o = destroyQueue_.front();
        destroyNow(*o);  // removes itself (and its descendants) from the queue
    }
}

void World::setApplicationPaused(bool paused) {
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->enabledCalled_ && !c->destroyed_) c->onApplicationPause(paused);
    }
    for (auto& [id, hook] : pauseHooks_) hook(paused);
}

std::uint64_t World::addPauseHook(std::function<void(bool)> hook) {
    const auto id = nextHookId_++;
    pauseHooks_.emplace_back(id, std::move(hook));
    return id;
}

std::uint64_t World::addHook(Phase phase, Hook hook) {
    const auto id = nextHookId_++;
    hooks_[phase].emplace_back(id, std::move(hook));
    return id;
}

void World::removeHook(std::uint64_t id) {
    // Both kinds of hook draw ids from one counter, so an id matches at most one entry across the
    // two lists.
    for (auto& [phase, list] : hooks_) std::erase_if(list, [&](const auto& h) { return h.first == id; });
    std::erase_if(pauseHooks_, [&](const auto& h) { return h.first == id; });
}

void World::runHooks(Phase phase) {
    auto it = hooks_.find(phase);
    if (it == hooks_.end()) return;
    // Because of the copy, a hook removed by an earlier one in the same phase still runs this
    // time, and an added one waits for the phase's next run.
    auto list = it->second;  // a hook may add or remove hooks
    for (auto& [id, hook] : list) hook(*this);
}

bool World::hasScheduledWork() const {
    return !routines_.empty() || !pendingScene_.empty() || !destroyQueue_.empty() || !delayedDestroys_.empty() ||
           !mainThread_.empty();
}

double World::secondsToNextTimer() const {
    std::int64_t best = -1;
    for (auto& t : timers_)
        if (!t.cancelled && (best < 0 || t.dueMicros < best)) best = t.dueMicros;
    if (best < 0) return -1;
    // An overdue timer gives 0, since a negative result is kept for having no timer.
    return std::max<double>(0, static_cast<double>(best - timeMicros_) / 1e6);
}

}  // namespace engine
