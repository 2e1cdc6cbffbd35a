/*
 * Drives an object's scale, position, alpha or rotation over time. Playing hooks step() into the
 * world's Animation phase; each step turns the elapsed time into a normalised time, which sample()
 * sends through the curve to the subclass's apply(). The begin() functions reuse the object's
 * tween of that kind and restart it from the current value. The hook goes when the tween stops,
 * finishes, is disabled or is destroyed.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/label.h"
#include "engine/ui/render.h"
#include "engine/ui/sprite.h"

namespace engine {

// The hook's callback captures this, so it must not outlive the tween.
Tweener::~Tweener() { detachHook(); }

void Tweener::resetToBeginning() {
    elapsed_ = 0;
    sample(0);
}

void Tweener::playForward() {
    playing_ = true;
    // On an inactive object only the flag is set; onEnable() attaches the hook later.
    if (isActiveAndEnabled()) attachHook();
}

void Tweener::stop() {
    playing_ = false;
    detachHook();
}

void Tweener::addOnFinished(const void* owner, std::string name, Action action) {
    // For a known owner and name the action added first stays and the new one is dropped.
    for (const auto& a : finishActions_)
        if (a.owner == owner && a.name == name) return;
    finishActions_.push_back({owner, std::move(name), std::move(action)});
}

void Tweener::sample(float t) { apply(animationCurve.evaluate(t)); }

bool Tweener::anyPlaying(const World& world) {
    bool any = false;
    world.forEachObject([&](GameObject& o) {
        if (any || !o.activeInHierarchy()) return;
        // Goes by the flag, not by progress, so a tween still waiting out its delay counts as
        // playing.
        for (auto& c : o.components())
            if (auto* t = dynamic_cast<Tweener*>(c.get()); t && t->playing_ && t->enabled()) any = true;
    });
    return any;
}

void Tweener::onEnable() {
    if (playOnEnable) {
        resetToBeginning();
        playing_ = true;
    }
    // onDisable() leaves playing_ and the elapsed time alone, so without playOnEnable an
    // interrupted tween goes on where it stood.
    if (playing_) attachHook();
}

void Tweener::onDisable() { detachHook(); }

void Tweener::onDestroy() { detachHook(); }

void Tweener::attachHook() {
    if (hookId_) return;
    // Remembered so that the hook is removed from the world it was added to.
    hookWorld_ = &world();
    hookId_ = hookWorld_->addHook(Phase::Animation, [this](World& w) { step(w.deltaTime()); });
}

void Tweener::detachHook() {
    if (!hookId_) return;
    hookWorld_->removeHook(hookId_);
    hookId_ = 0;
}

void Tweener::step(float dt) {
    // A hook removed during this walk may still be called once.
    if (!playing_ || !hookId_) return;
    elapsed_ += dt;
    if (elapsed_ < delay) return;
    // Keeps a zero duration from dividing by zero. With delay 0.5 and duration 2, an elapsed time
    // of 1.5 gives t = 0.5.
    const double span = std::max(1e-6f, duration);
    const double t = (elapsed_ - delay) / span;
    switch (style) {
        case Style::Once:
            if (t >= 1) {
                finish();
                return;
            }
            sample(static_cast<float>(t));
            return;
        case Style::Loop:
            // Only the fraction counts: t = 2.25 samples 0.25 of the third round.
            sample(static_cast<float>(t - std::floor(t)));
            return;
        case Style::PingPong: {
            // One round there and back is 2 long: t = 1.25 is on the way back and samples 0.75.
            const double p = std::fmod(t, 2.0);
            sample(static_cast<float>(p <= 1 ? p : 2 - p));
            return;
        }
    }
}

void Tweener::finish() {
    // The last step usually overshoots the end, so the curve's end value is applied exactly. The
    // tween is stopped before its actions run, so that one of them can start it again.
    sample(1);
    playing_ = false;
    detachHook();
    // An action may clear or extend the list, or restart this tween.
    auto actions = finishActions_;
    for (auto& a : actions) a.action();
}

namespace {
template <class T>
T& ensure(GameObject& obj) {
    auto* t = obj.getComponent<T>();
    return t ? *t : obj.addComponent<T>();
}
template <class T, class V>
T& restart(GameObject& obj, float duration, V current, V to) {
    // The from-value must be set before resetToBeginning(), which writes it to the object. Delay,
    // curve and finish actions of an earlier use are kept.
    T& t = ensure<T>(obj);
    t.from = current;
    t.to = to;
    t.duration = duration;
    t.style = Tweener::Style::Once;
    t.setEnabled(true);
    t.stop();
    // Elapsed time restarts; the value stays until the delay has passed.
    t.resetToBeginning();
    t.playForward();
    return t;
}
// The factor is not clamped: from 10 to 20, a factor of 1.1 gives 21.
float lerp(float a, float b, float f) { return a + (b - a) * f; }
}  // namespace

TweenScale& TweenScale::begin(GameObject& obj, float duration, Vec3 to) {
    return restart<TweenScale>(obj, duration, obj.transform().localScale, to);
}
void TweenScale::apply(float f) { transform().localScale = from + (to - from) * f; }

TweenPosition& TweenPosition::begin(GameObject& obj, float duration, Vec3 to) {
    return restart<TweenPosition>(obj, duration, obj.transform().localPosition, to);
}
void TweenPosition::apply(float f) { transform().localPosition = from + (to - from) * f; }

namespace {
float alphaOf(const GameObject& obj) {
    // Looks in the same order as TweenAlpha::apply(), so a fade starts from the alpha it will
    // change.
    if (auto* g = obj.getComponent<AlphaGroup>()) return g->alpha;
    if (auto* s = obj.getComponent<Sprite>()) return s->color.a;
    if (auto* l = obj.getComponent<Label>()) return l->color.a;
    return 1;
}
}  // namespace

float TweenAlpha::value() const { return alphaOf(gameObject()); }
TweenAlpha& TweenAlpha::begin(GameObject& obj, float duration, float to) {
    return restart<TweenAlpha>(obj, duration, alphaOf(obj), to);
}
void TweenAlpha::apply(float f) {
    const float a = lerp(from, to, f);
    if (auto* g = gameObject().getComponent<AlphaGroup>()) {
        g->alpha = a;
        return;
    }
    if (auto* s = gameObject().getComponent<Sprite>()) s->color.a = a;
    if (auto* l = gameObject().getComponent<Label>()) l->color.a = a;
}

TweenRotation& TweenRotation::begin(GameObject& obj, float duration, float to) {
    return restart<TweenRotation>(obj, duration, obj.transform().localRotation, to);
}
// Degrees are blended as plain numbers, not by the shorter way: 350 to 10 turns back through 340
// degrees.
void TweenRotation::apply(float f) { transform().localRotation = lerp(from, to, f); }

}  // namespace engine
