#pragma once
// Objects, transforms and components: the tree every scene is made of.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class World;
class GameObject;

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

// Position, uniform-per-axis scale and rotation about the view axis (degrees),
// relative to the parent. World values compose parent first.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 localPosition{};
    Vec3 localScale{1, 1, 1};
    float localRotation = 0;  // degrees, counter-clockwise

    Vec3 position() const;  // world
    void setPosition(Vec3 world);
    Vec3 lossyScale() const;
    float rotation() const;  // world degrees
    void setRotation(float worldDegrees);
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

private:
    GameObject& owner_;
};

// A piece of behaviour on an object. The world calls the hooks in the usual
// order: awake (once) → onEnable → start (once, before the first update) →
// update every frame → onDisable → onDestroy.
class Component {
public:
    virtual ~Component() = default;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*pauseStatus*/) {}

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // ---- timers and delayed calls (scaled time) ----
    // Returns an id for cancelInvoke(id). Repeating timers keep their leftover
    // time, so a long frame fires them as often as the time it covers.
    std::uint64_t invoke(std::function<void()> fn, float delaySeconds);
    std::uint64_t invokeRepeating(std::function<void()> fn, float delaySeconds, float periodSeconds);
    void cancelInvoke();  // every timer and delayed call of this component
    void cancelInvoke(std::uint64_t id);
    bool isInvoking() const;

    // ---- routines and tasks owned by this component ----
    // A routine runs once per frame (after update) until it returns false. It is
    // dropped when the object is deactivated or destroyed.
    void startRoutine(std::function<bool()> step);
    void stopAllRoutines();

    // A token that stays alive while this component's object stays active;
    // deactivation or destruction ends it. Asynchronous work owned by the
    // component (requests) checks it before running its completion.
    class LifeToken {
    public:
        LifeToken() = default;
        bool alive() const { return !life_.expired(); }

    private:
        friend class Component;
        explicit LifeToken(std::weak_ptr<int> w) : life_(std::move(w)) {}
        std::weak_ptr<int> life_;
    };
    LifeToken lifeToken();
    // Ends every token handed out so far, as a deactivation would, while the
    // component stays active: the work waiting on them is dropped. Later calls
    // of lifeToken hand out a new one.
    void endLifeTokens() { life_.reset(); }

    // ---- wiring ----
    // A reference that whoever builds the component must bind, and whether it is.
    struct Required {
        std::string_view field;
        bool bound = false;
    };
    // The component's required references, declared beside its fields with
    // MERGEROAD_REQUIRES(field, ...). At the end of every build (a scene, a
    // template) each one left unbound is logged as "Wiring: <Class>.<field>
    // unbound (on <object>)", in builds with assertions.
    virtual void requiredReferences(std::vector<Required>& out) const { (void)out; }
    template <class... T>
    static void listRequired(std::vector<Required>& out, std::string_view names, const T&... refs) {
        (out.push_back({nextName(names), refs != nullptr}), ...);
    }
    // "Class.field unbound (on object)" for each required reference of `components` left unbound.
    static std::vector<std::string> unboundReferences(const std::vector<Component*>& components);

private:
    // The first name of a list "a, b, c", which loses it.
    static std::string_view nextName(std::string_view& names);
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool destroyed_ = false;
    bool heldBack_ = false;    // awaiting awake/onEnable at the end of a build
    std::uint64_t order_ = 0;  // creation order, for deterministic walks
    std::shared_ptr<int> life_;
};

// Declares the references a component needs bound, beside its fields:
//   MERGEROAD_REQUIRES(gameController, lblTitle)
#define MERGEROAD_REQUIRES(...)                                                               \
    void requiredReferences(std::vector<::engine::Component::Required>& out) const override { \
        listRequired(out, #__VA_ARGS__, __VA_ARGS__);                                         \
    }

class GameObject {
public:
    GameObject(World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag;
    int layer = 0;  // drawing layer / sorting group used by renderers

    World& world() const { return world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    // Moves this object under `newParent` (nullptr: a root), keeping local values.
    void setParent(GameObject* newParent);
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    std::size_t childCount() const { return children_.size(); }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling() { setSiblingIndex(static_cast<int>(parent_ ? parent_->children_.size() : 0)); }
    GameObject* findChild(std::string_view childName) const;  // direct child; "a/b" walks down
    bool pendingDestroy() const { return pendingDestroy_; }

    GameObject& addChild(std::string childName);

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    void attach(std::unique_ptr<Component> c);

    World& world_;
    Transform transform_;
    bool active_ = true;
    bool pendingDestroy_ = false;
    bool persistent_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
