#pragma once
// A multicast callback. `subscribe` returns a Connection that unsubscribes the
// handler when it is destroyed, so a component keeps its connections as
// members and never pairs subscribe and unsubscribe by hand. Raising walks a
// snapshot, so a handler may subscribe or disconnect others while it runs.
//
// `TaggedEvent<Meaning, Args...>` is a distinct type per `Meaning`: events
// that carry the same arguments but mean different things (a login's answer,
// a logout's) are not interchangeable where a helper or a member names one.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// The part of an event that a connection may outlive or be outlived by.
class EventSlots {
public:
    virtual ~EventSlots() = default;
    virtual void remove(std::uint64_t id) = 0;
};
}  // namespace detail

// One handler's subscription. Movable, not copyable; `release` leaves the
// handler subscribed for the event's whole life.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(Connection&& other) noexcept : slots_(std::move(other.slots_)), id_(std::exchange(other.id_, 0)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            slots_ = std::move(other.slots_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    // Unsubscribes now (nothing when the event is gone already).
    void disconnect() {
        if (auto slots = slots_.lock()) slots->remove(id_);
        release();
    }
    // Forgets the subscription without ending it.
    void release() {
        slots_.reset();
        id_ = 0;
    }
    bool connected() const { return id_ != 0 && !slots_.expired(); }

private:
    template <class, class...>
    friend class TaggedEvent;
    Connection(std::weak_ptr<detail::EventSlots> slots, std::uint64_t id) : slots_(std::move(slots)), id_(id) {}

    std::weak_ptr<detail::EventSlots> slots_;
    std::uint64_t id_ = 0;
};

// The connections one owner holds together (a component's while it is shown):
// cleared or destroyed, it unsubscribes them all.
class Connections {
public:
    Connections& operator+=(Connection c) {
        std::erase_if(held_, [](const Connection& held) { return !held.connected(); });  // their events are gone
        held_.push_back(std::move(c));
        return *this;
    }
    void clear() { held_.clear(); }
    bool empty() const { return held_.empty(); }

private:
    std::vector<Connection> held_;
};

template <class Meaning, class... Args>
class TaggedEvent {
public:
    using Handler = std::function<void(Args...)>;

    TaggedEvent() : slots_(std::make_shared<Slots>()) {}
    // Connections point at this event's handlers: an event is not copied.
    TaggedEvent(const TaggedEvent&) = delete;
    TaggedEvent& operator=(const TaggedEvent&) = delete;

    [[nodiscard]] Connection subscribe(Handler handler) {
        const std::uint64_t id = ++slots_->lastId;
        slots_->handlers.emplace_back(id, std::move(handler));
        return Connection(slots_, id);
    }
    // Drops every handler; their connections end with nothing to do.
    void clear() { slots_->handlers.clear(); }
    bool empty() const { return slots_->handlers.empty(); }
    std::size_t size() const { return slots_->handlers.size(); }

    void raise(Args... args) const {
        // Held for the walk: a handler may destroy the event's owner.
        const std::shared_ptr<Slots> slots = slots_;
        const auto snapshot = slots->handlers;
        for (const auto& [id, handler] : snapshot) {
            // Skip handlers removed by an earlier one during this raise.
            const std::uint64_t key = id;
            if (std::any_of(slots->handlers.begin(), slots->handlers.end(),
                            [key](const auto& h) { return h.first == key; }))
                handler(args...);
        }
    }

private:
    struct Slots final : detail::EventSlots {
        std::vector<std::pair<std::uint64_t, Handler>> handlers;
        std::uint64_t lastId = 0;
        void remove(std::uint64_t id) override {
            std::erase_if(handlers, [id](const auto& h) { return h.first == id; });
        }
    };
    std::shared_ptr<Slots> slots_;
};

// An event whose type says nothing beyond its arguments.
template <class... Args>
using Event = TaggedEvent<void, Args...>;

}  // namespace engine
