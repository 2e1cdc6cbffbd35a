#pragma once
// Whole-file text reads and writes in the data folder. Writes replace the
// file atomically: a crash mid-write leaves the old file, never a torn one.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace engine {

// $XDG_DATA_HOME/<appName>, or ~/.local/share/<appName> when it is unset.
std::filesystem::path defaultDataFolder(std::string_view appName);

// The file's bytes, or nothing when it does not exist or cannot be read.
std::optional<std::string> readTextFile(const std::filesystem::path& path);

// A read that tells a missing file from one that exists but cannot be read
// (permissions, an I/O error): only the first may be replaced by a new file.
struct FileRead {
    enum class Status { Read, Missing, Unreadable } status = Status::Missing;
    std::string text;   // when Read
    std::string error;  // when Unreadable: what the system said
};
FileRead readFile(const std::filesystem::path& path);

// Writes a temporary file beside `path`, flushes it to disk and renames it over
// `path`. `ownerOnly` creates it with mode 0600. Returns false (and logs) on failure.
[[nodiscard]] bool writeFileAtomic(const std::filesystem::path& path, std::string_view text, bool ownerOnly = false);

// Called after every successful writeFileAtomic, on the writing thread: where
// the files live in a store that must be told to keep them (the browser's).
std::function<void()>& afterWrite();

// Removes the temporary files writeFileAtomic leaves in `folder` when the
// process is killed mid-write (".NAME.XXXXXX"). Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& folder);

// Hands whole-file writes (writeFileAtomic) to a thread of its own, so the
// caller never waits for the disk. Of several texts queued for one path only
// the newest is written. Immediate writes at once, on the caller's thread
// (tests, which read the file right after).
class FileWriter {
public:
    enum class Mode { Immediate, Background };
    explicit FileWriter(Mode mode);
    ~FileWriter();  // flushes
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(const std::filesystem::path& path, std::string text, bool ownerOnly = false);
    // Returns once everything written before the call is on disk (or failed and was logged).
    void flush();

private:
    struct Pending {
        std::string text;
        bool ownerOnly = false;
    };
    void loop();

    const Mode mode_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::map<std::filesystem::path, Pending> pending_;
    bool busy_ = false;  // the thread is writing what it took from pending_
    bool stopping_ = false;
    std::thread thread_;
};

// Renames a file that could not be read to "<name>.corrupt-<n>" so it is kept
// for inspection and not silently overwritten. Returns the new path.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path);
// Copies a file that is about to be replaced to "<name>.<kind>-<n>", the
// first free n; the file itself stays. Returns the copy's path.
std::optional<std::filesystem::path> copyAside(const std::filesystem::path& path, const std::string& kind);

}  // namespace engine
