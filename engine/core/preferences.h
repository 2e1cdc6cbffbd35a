#pragma once
// A key-value store of ints, floats and texts in one JSON file, replaced
// atomically. By default every setter commits at once; a batched store only
// marks itself dirty and is written at most once a second (and on flush), so a
// slider drag costs one or two writes instead of one per frame.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

class FileWriter;

class Preferences {
public:
    // Reads the file; an unreadable one is kept aside and the store starts empty.
    explicit Preferences(std::filesystem::path file);
    ~Preferences();  // writes what is still dirty
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // From now on setters only mark the store dirty; commitIfDue and flush
    // write it, through `writer` when there is one (off the caller's thread;
    // it must outlive the store).
    void batchWrites(FileWriter* writer, double intervalSeconds = 1.0);
    // Writes a dirty store when `intervalSeconds` have passed since its last
    // write (`nowSeconds` on any steady clock the caller keeps). True when written.
    bool commitIfDue(double nowSeconds);
    // Writes a dirty store now and returns once it is on disk (pause, quit).
    void flush();
    bool dirty() const { return dirty_; }
    // How many times the file was handed over to be written.
    std::uint64_t commits() const { return commits_; }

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
    void changed();
    void commit();

    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    bool batched_ = false;
    FileWriter* writer_ = nullptr;
    double interval_ = 1.0;
    bool dirty_ = false;
    bool everCommitted_ = false;
    double lastCommit_ = 0;
    std::uint64_t commits_ = 0;
};

}  // namespace engine
