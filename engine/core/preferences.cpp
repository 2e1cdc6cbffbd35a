/*
 * Holds typed settings in memory and mirrors them to one JSON file. The constructor loads the
 * file, the getters read only memory, and each change goes through changed(), which commits at
 * once or, after batchWrites, just marks the data dirty. In batched mode the owner must keep
 * calling commitIfDue, or call flush, for changes to reach the file.
 */
#include "engine/core/preferences.h"

#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/json_record.h"
#include "engine/core/log.h"

namespace engine {

// The file keeps each kind apart so a float never reads back as an int:
// {"int":{...},"float":{...},"string":{...}}
Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    // A file that yields no text leaves the store empty without an error; the getters then return
    // their fallbacks.
    auto text = readTextFile(file_);
    if (!text) return;
    // With exceptions turned off, malformed text gives a discarded value, which fails the
    // is_object test below.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        auto aside = keepAside(file_);
        Log::error("Preferences file " + file_.string() + " is not readable; starting from defaults" +
                   (aside ? " (kept as " + aside->string() + ")" : ""));
        return;
    }
    auto section = [&](const char* name) -> const nlohmann::json* {
        auto it = doc.find(name);
        return it != doc.end() && it->is_object() ? &*it : nullptr;
    };
    if (auto* ints = section("int"))
        for (auto& [k, v] : ints->items())
            if (v.is_number_integer()) values_[k] = v.get<std::int32_t>();
    // Any number is accepted here, so a float written without a point, such as 3, still loads as a
    // float.
    if (auto* floats = section("float"))
        for (auto& [k, v] : floats->items())
            if (v.is_number()) values_[k] = v.get<float>();
    if (auto* strings = section("string"))
        for (auto& [k, v] : strings->items())
            if (v.is_string()) values_[k] = v.get<std::string>();
}

// Kinds are not converted: after setFloat("a", 2), getInt("a", 7) returns 7.
std::int32_t Preferences::getInt(const std::string& key, std::int32_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return fallback;
}

float Preferences::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string Preferences::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

void Preferences::setInt(const std::string& key, std::int32_t value) {
    values_[key] = value;
    changed();
}

void Preferences::setFloat(const std::string& key, float value) {
    values_[key] = value;
    changed();
}

void Preferences::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
    changed();
}

void Preferences::deleteKey(const std::string& key) {
    if (values_.erase(key)) changed();
}

// A writer given to batchWrites must outlive this object, since flush uses it here.
Preferences::~Preferences() { flush(); }

void Preferences::batchWrites(FileWriter* writer, double intervalSeconds) {
    batched_ = true;
    writer_ = writer;
    interval_ = intervalSeconds;
}

// The flag is set before commit, which clears it and sets it again if a direct write fails.
void Preferences::changed() {
    dirty_ = true;
    if (!batched_) commit();
}

// The first dirty call commits at once. With an interval of 5 and a commit at 10, a change at 12
// waits until 15. The result says that a commit ran, not that the write succeeded.
bool Preferences::commitIfDue(double nowSeconds) {
    if (!dirty_ || (everCommitted_ && nowSeconds - lastCommit_ < interval_)) return false;
    everCommitted_ = true;
    lastCommit_ = nowSeconds;
    commit();
    return true;
}

void Preferences::flush() {
    if (dirty_) commit();
    if (writer_) writer_->flush();
}

void Preferences::commit() {
    dirty_ = false;
    ++commits_;
    std::string ints, floats, strings;
    // The value must already be JSON text; only the key is encoded here.
    auto add = [](std::string& out, const std::string& key, const std::string& value) {
        if (!out.empty()) out += ',';
        json::appendString(out, key);
        out += ':';
        out += value;
    };
    for (const auto& [key, value] : values_) {
        if (auto* i = std::get_if<std::int32_t>(&value))
            add(ints, key, std::to_string(*i));
        else if (auto* f = std::get_if<float>(&value))
            add(floats, key, json::write(*f));
        else
            add(strings, key, json::write(std::get<std::string>(value)));
    }
    std::string text = "{\"int\":{" + ints + "},\"float\":{" + floats + "},\"string\":{" + strings + "}}";
    if (writer_)
        writer_->write(file_, std::move(text));
    else if (!writeFileAtomic(file_, text))
        dirty_ = true;  // logged; the next commit tries again
}

}  // namespace engine
