#pragma once
// Tweens of scale, position, alpha and rotation. A tween runs in the world's
// Animation phase while it plays and its object is active; at its end it runs
// its finish actions.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/curve.h"

namespace engine {

class Tweener : public Component {
public:
    enum class Style { Once, Loop, PingPong };

    float duration = 1;  // seconds of scaled time
    float delay = 0;     // seconds before the first change
    AnimationCurve animationCurve = AnimationCurve::linear();
    Style style = Style::Once;
    bool playOnEnable = false;  // restart from the beginning whenever the object is enabled

    ~Tweener() override;

    // Back to the start: no time elapsed, the from-value applied.
    void resetToBeginning();
    // Plays from where it stands (after resetToBeginning: from the start).
    void playForward();
    void stop();
    bool isPlaying() const { return playing_; }
    double elapsed() const { return elapsed_; }

    // Finish actions, run in order when a Once tween ends. An action is known
    // by its owner and name: adding one that is already there does nothing.
    using Action = std::function<void()>;
    void addOnFinished(const void* owner, std::string name, Action action);
    void clearOnFinished() { finishActions_.clear(); }
    std::size_t onFinishedCount() const { return finishActions_.size(); }

    // Applies the curve's value at normalised time t (0..1).
    void sample(float t);

    // True while any tween of the world plays (the frame loop stays awake).
    static bool anyPlaying(const World& world);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    virtual void apply(float factor) = 0;

private:
    struct FinishAction {
        const void* owner;
        std::string name;
        Action action;
    };
    void step(float dt);
    void finish();
    void attachHook();
    void detachHook();

    bool playing_ = false;
    double elapsed_ = 0;
    std::uint64_t hookId_ = 0;
    World* hookWorld_ = nullptr;
    std::vector<FinishAction> finishActions_;
};

// Local scale from → to.
class TweenScale : public Tweener {
public:
    Vec3 from{1, 1, 1};
    Vec3 to{1, 1, 1};
    // The object's scale tween (created on first use) restarted from its
    // current scale towards `to`.
    static TweenScale& begin(GameObject& obj, float duration, Vec3 to);

protected:
    void apply(float factor) override;
};

// Local position from → to.
class TweenPosition : public Tweener {
public:
    Vec3 from{};
    Vec3 to{};
    static TweenPosition& begin(GameObject& obj, float duration, Vec3 to);

protected:
    void apply(float factor) override;
};

// Alpha of the object's AlphaGroup when it has one (the whole subtree fades),
// else of the sprite and the label on the object.
class TweenAlpha : public Tweener {
public:
    float from = 1;
    float to = 1;
    static TweenAlpha& begin(GameObject& obj, float duration, float to);
    float value() const;

protected:
    void apply(float factor) override;
};

// Local rotation in degrees, counter-clockwise.
class TweenRotation : public Tweener {
public:
    float from = 0;
    float to = 0;
    static TweenRotation& begin(GameObject& obj, float duration, float to);

protected:
    void apply(float factor) override;
};

}  // namespace engine
