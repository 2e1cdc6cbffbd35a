#pragma once
// One server answer and the readings every call uses on it: has, member,
// element 0, JSON text, plain text and integer code.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/http/http_client.h"

class ServerAnswer {
public:
    using Value = nlohmann::json;

    // `call` names the call in diagnostic lines. With `members`, a body that
    // is not a JSON object holding one of them is no answer of the game server
    // (a captive portal's page, an empty or cut body) and counts as a failure
    // in transport.
    ServerAnswer(std::string call, const engine::http::Response& response,
                 const std::vector<std::string>& members = {});

    // A connection error, a status of 400 or more, or a body that is not the
    // game server's; the body is not read then.
    bool transportFailed() const { return !ok_; }
    const std::string& error() const { return error_; }
    const std::string& body() const { return body_; }

    // A body that is not a JSON object has no keys.
    bool has(std::string_view key) const;
    // The member's value, or nullptr when absent; {"a", "b"} is member b of member a.
    const Value* member(std::initializer_list<std::string_view> path) const;
    // The same, for a member the call cannot go on without: when it is absent
    // a diagnostic line is written and nullptr comes back.
    const Value* need(std::initializer_list<std::string_view> path) const;
    const Value& tree() const { return tree_; }

    // The first element of an array value, nullptr when empty or not an array.
    static const Value* element0(const Value* array);
    // Compact JSON form; a string's includes its quotes.
    static std::string jsonText(const Value& v);
    // The JSON text without any double quote: a string gives its content, a
    // number its digits. Absent (nullptr) gives the empty text.
    static std::string plainText(const Value* v);
    // The JSON text read as a decimal integer; anything else (a quoted "1",
    // 1.5, an object) counts as 0.
    static int integerCode(const Value& v);

private:
    std::string call_;
    bool ok_ = false;
    std::string error_;
    std::string body_;
    Value tree_;
};
