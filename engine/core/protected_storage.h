#pragma once
// Encrypted key-value storage for credentials. The values are sealed with
// libsodium's secretbox under a key kept beside them; both files are readable
// by the owner only. Values are never written to the log.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {

class ProtectedStorage {
public:
    // Opens (or creates) "<folder>/protected.key" and "<folder>/protected.dat".
    // Data that fails to decrypt is kept aside and the storage starts empty.
    explicit ProtectedStorage(std::filesystem::path folder);

    std::string get(const std::string& key) const;  // empty text when absent
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    void set(const std::string& key, const std::string& value);  // commits at once
    std::vector<std::string> keys() const;

    const std::filesystem::path& dataFile() const { return dataFile_; }

private:
    void commit() const;
    bool loadKey();

    std::filesystem::path keyFile_;
    std::filesystem::path dataFile_;
    std::string key_;  // raw key bytes
    std::map<std::string, std::string> values_;
};

}  // namespace engine
