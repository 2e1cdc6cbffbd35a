#pragma once
// A key-value store of ints, floats and texts in one JSON file. Every setter
// commits at once with an atomic replace, so a value is never only in memory.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Preferences {
public:
    // Reads the file; an unreadable one is kept aside and the store starts empty.
    explicit Preferences(std::filesystem::path file);

    std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }

    void setInt(const std::string& key, std::int32_t value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);

    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<std::int32_t, float, std::string>;
    void commit() const;

    std::filesystem::path file_;
    std::map<std::string, Value> values_;
};

}  // namespace engine
