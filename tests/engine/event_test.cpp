#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using engine::Connection;
using engine::Connections;
using engine::Event;

// A connection's life is the subscription's: destroyed, moved over or disconnected, it ends;
// moved from or released, it does not.
TEST(Connection, TheSubscriptionLastsAsLongAsItsConnection) {
    Event<int> event;
    std::vector<std::string> heard;
    {
        Connection kept = event.subscribe([&](int v) { heard.push_back("kept " + std::to_string(v)); });
        Connection moved = std::move(kept);
        EXPECT_FALSE(kept.connected());
        EXPECT_TRUE(moved.connected());
        event.raise(1);
    }
    event.raise(2);  // both gone with the scope

    Connection first = event.subscribe([&](int v) { heard.push_back("first " + std::to_string(v)); });
    first = event.subscribe([&](int v) { heard.push_back("second " + std::to_string(v)); });
    event.raise(3);
    first.disconnect();
    first.disconnect();  // twice is nothing
    event.raise(4);

    event.subscribe([&](int v) { heard.push_back("released " + std::to_string(v)); }).release();
    event.raise(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"kept 1", "second 3", "released 5"}));
    EXPECT_EQ(event.size(), 1u);
}

TEST(Connection, AnEventThatEndsFirstLeavesItsConnectionsHarmless) {
    auto event = std::make_unique<Event<>>();
    Connection c = event->subscribe([] {});
    EXPECT_TRUE(c.connected());
    event.reset();
    EXPECT_FALSE(c.connected());
    c.disconnect();  // nothing to do, nothing touched
}

// During a raise: a handler removed by an earlier one is skipped, one added is not called
// yet, and a handler may end the very object that owns the event.
TEST(Connection, HandlersChangingTheListDuringARaise) {
    std::vector<std::string> heard;
    auto owner = std::make_unique<Event<>>();
    Connection second;
    Connection added;
    Connection first = owner->subscribe([&] {
        heard.push_back("first");
        second.disconnect();
        added = owner->subscribe([&] { heard.push_back("added"); });
    });
    second = owner->subscribe([&] { heard.push_back("second"); });
    owner->raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));

    heard.clear();
    first.disconnect();
    Connection ender = owner->subscribe([&] {
        heard.push_back("ender");
        owner.reset();
    });
    Connection after = owner->subscribe([&] { heard.push_back("after"); });
    owner->raise();
    EXPECT_EQ(heard, (std::vector<std::string>{"added", "ender", "after"}));
    EXPECT_FALSE(after.connected());
}

TEST(Connections, ClearingEndsThemAllAndTheDeadOnesAreNotKept) {
    Event<> a, b;
    int calls = 0;
    Connections held;
    held += a.subscribe([&] { ++calls; });
    held += b.subscribe([&] { ++calls; });
    a.raise();
    b.raise();
    held.clear();
    a.raise();
    b.raise();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());

    for (int i = 0; i < 100; ++i) {
        Event<> brief;
        held += brief.subscribe([] {});
    }
    held += a.subscribe([] {});
    held.clear();
    EXPECT_TRUE(a.empty());
}

// Events with the same arguments and different meanings are different types.
struct Login;
struct Logout;
using OnLogin = engine::TaggedEvent<Login, const std::string&, bool>;
using OnLogout = engine::TaggedEvent<Logout, const std::string&, bool>;
static_assert(!std::is_same_v<OnLogin, OnLogout>);
static_assert(!std::is_convertible_v<OnLogin&, OnLogout&>);
static_assert(!std::is_copy_constructible_v<OnLogin>, "connections point at one event's handlers");
static_assert(!std::is_copy_constructible_v<Connection>);

}  // namespace
