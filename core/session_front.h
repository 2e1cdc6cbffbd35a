#pragma once
// A name at class level that stands for a field of the current game session:
//
//   static constexpr SessionFront<&ServerComunication::shared, &Shared::loginInfo> loginInfo{};
//
// reads and writes `ServerComunication::shared().loginInfo`, so the game keeps
// writing `ServerComunication::loginInfo->token` while each GameApp has its own.
#include <cstddef>
#include <type_traits>
#include <utility>

template <auto Current, auto Member>
class SessionFront {
public:
    using Value = std::remove_reference_t<decltype(Current().*Member)>;

    Value& value() const { return Current().*Member; }
    operator Value&() const { return value(); }

    template <class U>
    const SessionFront& operator=(U&& v) const {
        value() = std::forward<U>(v);
        return *this;
    }

    // Pointer-like fields (shared_ptr) and plain ones alike.
    decltype(auto) operator->() const {
        if constexpr (std::is_pointer_v<Value>)
            return value();
        else if constexpr (requires(Value & v) { v.operator->(); })
            return value().operator->();
        else
            return &value();
    }
    decltype(auto) operator*() const requires requires(Value& v) { *v; }
    { return *value(); }
    explicit operator bool() const requires(std::is_class_v<Value>) { return static_cast<bool>(value()); }

    template <class I>
    decltype(auto) operator[](I i) const requires requires(Value& v, I n) {
        v[n];
    }
    { return value()[i]; }

    // The members the game calls on these fields.
    template <class... A>
    decltype(auto) subscribe(A&&... a) const {
        return value().subscribe(std::forward<A>(a)...);
    }
    template <class... A>
    void raise(A&&... a) const {
        value().raise(std::forward<A>(a)...);
    }
    // Each only where the field has it, so that probes of the type (a test's printer) see what is there.
    void clear() const requires requires(Value& v) { v.clear(); }
    { value().clear(); }
    void reset() const requires requires(Value& v) { v.reset(); }
    { value().reset(); }
    bool empty() const requires requires(Value& v) { v.empty(); }
    { return value().empty(); }
    std::size_t size() const requires requires(Value& v) { v.size(); }
    { return value().size(); }
    auto begin() const requires requires(Value& v) { v.begin(); }
    { return value().begin(); }
    auto end() const requires requires(Value& v) { v.end(); }
    { return value().end(); }
    template <class U>
    void fill(const U& u) const {
        value().fill(u);
    }

    template <class U>
    friend bool operator==(const SessionFront& f, const U& u) {
        return f.value() == u;
    }
    template <class U>
    friend auto operator+(const SessionFront& f, const U& u) -> decltype(std::declval<Value&>() + u) {
        return f.value() + u;
    }
    template <class U>
    friend auto operator+(const U& u, const SessionFront& f) -> decltype(u + std::declval<Value&>()) {
        return u + f.value();
    }
};
