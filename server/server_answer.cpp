/*
 * Turns an HTTP response into an answer that handlers can query without checking each level of the
 * JSON. The constructor decides once whether the body counts; if not, body and tree stay unset and
 * the error says why. Lookups then pass a null pointer along instead of failing, and the text
 * readers accept what they return.
 */
#include "server/server_answer.h"

#include <algorithm>
#include <charconv>

#include "engine/core/json_record.h"
#include "engine/core/log.h"

namespace {

const nlohmann::json* child(const nlohmann::json* v, std::string_view key) {
    if (!v || !v->is_object()) return nullptr;
    auto it = v->find(key);
    return it == v->end() ? nullptr : &*it;
}

}  // namespace

ServerAnswer::ServerAnswer(std::string call, const engine::http::Response& response,
                           const std::vector<std::string>& members)
    : call_(std::move(call)), ok_(response.ok), error_(response.error) {
    if (!ok_) return;
    auto tree = engine::json::parse(response.body);
    // One of the listed keys is enough. An empty list skips the test, for answers that are not
    // JSON objects, such as plain digits.
    if (!members.empty() && std::none_of(members.begin(), members.end(), [&](const std::string& key) {
            return tree.is_object() && tree.contains(key);
        })) {
        ok_ = false;
        error_ = "the answer (status " + std::to_string(response.status) + ", " + std::to_string(response.body.size()) +
                 " bytes) is not the game server's";
        return;
    }
    body_ = response.body;
    tree_ = std::move(tree);
}

bool ServerAnswer::has(std::string_view key) const { return member({key}) != nullptr; }

const ServerAnswer::Value* ServerAnswer::member(std::initializer_list<std::string_view> path) const {
    const Value* v = &tree_;
    // A missing step makes child() return null for all the later ones.
    for (auto key : path) v = child(v, key);
    return v;
}

const ServerAnswer::Value* ServerAnswer::need(std::initializer_list<std::string_view> path) const {
    if (auto* v = member(path)) return v;
    std::string what;
    for (auto key : path) what += (what.empty() ? "\"" : ".\"") + std::string(key) + "\"";
    engine::Log::warning("ServerComunication." + call_ + ": the answer lacks " + what + "; nothing is reported");
    return nullptr;
}

const ServerAnswer::Value* ServerAnswer::element0(const Value* array) {
    if (!array || !array->is_array() || array->empty()) return nullptr;
    return &(*array)[0];
}

std::string ServerAnswer::jsonText(const Value& v) {
    // Invalid UTF-8 is replaced, since the library's default handler would throw on it.
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ServerAnswer::plainText(const Value* v) {
    if (!v) return {};
    // A string's content as sent, so an escaped quote leaves no backslash behind.
    std::string text = v->is_string() ? v->get<std::string>() : jsonText(*v);
    // Quotes inside the content go too, not just the enclosing ones.
    std::erase(text, '"');
    return text;
}

int ServerAnswer::integerCode(const Value& v) {
    const std::string text = jsonText(v);
    int code = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    // The number must fill the whole text: for 1.5 the reading stops at the point, so the result
    // is 0, not 1.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return code;
}
