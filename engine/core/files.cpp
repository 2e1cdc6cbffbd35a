/*
 * Reads whole files, replaces them atomically, and can queue the replacements on a worker thread.
 * Both FileWriter modes end in writeFileAtomic, which fills a hidden temporary beside the target,
 * renames it into place and then runs the afterWrite hook on whichever thread did the writing. The
 * worker and its callers share pending_, busy_ and stopping_ under mutex_; the disk work itself
 * runs with the mutex released. Temporaries left by a killed process are recognised purely by
 * their name's shape.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/class_level_state.h"
#include "engine/core/log.h"

namespace engine {

std::filesystem::path defaultDataFolder(std::string_view appName) {
    // An empty variable counts as unset; with HOME missing too, the result is relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / appName;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / appName;
}

std::optional<std::string> readTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only the input stream is checked: inserting an empty file sets failbit on `ss`, yet that
    // file must still give an empty string.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

FileRead readFile(const std::filesystem::path& path) {
    FileRead out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // `out` starts as Missing, so this return reports exactly that.
        if (errno == ENOENT) return out;
        out.status = FileRead::Status::Unreadable;
        out.error = std::strerror(errno);
        return out;
    }
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.status = FileRead::Status::Unreadable;
            out.error = std::strerror(errno);
            out.text.clear();
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out.status = FileRead::Status::Read;
    return out;
}

int removeStaleTemporaries(const std::filesystem::path& folder) {
    // mkstemp's six characters after ".NAME.": letters and digits.
    auto isTemporary = [](const std::string& name) {
        // The shortest match has nine characters: in ".a.Xy12Z9" the second dot sits at index 9 -
        // 7 = 2.
        if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
        for (std::size_t i = name.size() - 6; i < name.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
        return true;
    };
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || !isTemporary(entry.path().filename().string())) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    if (removed > 0)
        Log::info("Removed " + std::to_string(removed) + " unfinished temporary file(s) in " + folder.string());
    return removed;
}

namespace {

// write() may accept only part of the text, so the loop advances by what was taken and retries
// after a signal.
bool writeAll(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable, since the new name lives in the folder's data. Best effort:
// failures are ignored.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool writeFileAtomic(const std::filesystem::path& path, std::string_view text, bool ownerOnly) {
    std::error_code ec;
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::create_directories(folder, ec);
    // "save.json" becomes ".save.json.XXXXXX", the shape removeStaleTemporaries looks for. Staying
    // in the target's folder keeps the rename within one folder.
    std::string hidden = ".";
    hidden += path.filename().string();
    hidden += ".XXXXXX";
    std::string tmpl = (folder / hidden).string();
    // mkstemp replaces the X's in place, so `tmpl` names the real file from here on.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        Log::error("Cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    ::fchmod(fd, ownerOnly ? 0600 : 0644);
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        Log::error("Cannot write " + path.string() + ": " + std::strerror(errno));
        ::unlink(tmpl.c_str());
        return false;
    }
    syncFolder(folder);
    if (afterWrite()) afterWrite()();
    return true;
}

std::function<void()>& afterWrite() {
    // Built on first call, so static initialisers in other source files can use it in any order.
    static std::function<void()> hook;
    return hook;
}

namespace {
[[maybe_unused]] const bool kAfterWriteReset =
    ClassLevelState::add("engine::afterWrite", [] { afterWrite() = nullptr; });
}

FileWriter::FileWriter(Mode mode) : mode_(mode) {
    // Started in the body, when every member the loop touches is already constructed.
    if (mode_ == Mode::Background) thread_ = std::thread(&FileWriter::loop, this);
}

FileWriter::~FileWriter() {
    if (!thread_.joinable()) return;
    {
        // Set under the mutex so the loop cannot miss the wake-up between testing its condition
        // and sleeping.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
    }
    thread_.join();  // the loop writes what is still queued before it ends
}

void FileWriter::write(const std::filesystem::path& path, std::string text, bool ownerOnly) {
    if (mode_ == Mode::Immediate) {
        // A failure is logged; the owner writes the path again with its next change.
        static_cast<void>(writeFileAtomic(path, text, ownerOnly));
        return;
    }
    std::lock_guard lock(mutex_);
    // A newer text replaces the queued one together with its ownerOnly flag.
    pending_[path] = Pending{std::move(text), ownerOnly};
    wake_.notify_one();
}

void FileWriter::flush() {
    std::unique_lock lock(mutex_);
    // pending_ empties before its batch is written, so busy_ must cover that gap. In Immediate
    // mode both conditions already hold.
    done_.wait(lock, [&] { return pending_.empty() && !busy_; });
}

void FileWriter::loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;  // stopping, with nothing left
        auto batch = std::move(pending_);
        // A moved-from map has unspecified contents; the wait conditions need it truly empty.
        pending_.clear();
        busy_ = true;
        // Callers can queue more during the disk work; a path queued again goes into the next
        // batch, so its newer text lands last.
        lock.unlock();
        // A failure is logged; the owner writes the path again with its next change.
        for (const auto& [path, p] : batch) static_cast<void>(writeFileAtomic(path, p.text, p.ownerOnly));
        lock.lock();
        busy_ = false;
        done_.notify_all();
    }
}

namespace {

std::optional<std::filesystem::path> asideTo(const std::filesystem::path& path, const std::string& kind, bool copy) {
    // With "a.json.corrupt-1" taken, the next try is "a.json.corrupt-2"; after 999 it gives up.
    for (int n = 1; n < 1000; ++n) {
        auto target = path;
        target += "." + kind + "-" + std::to_string(n);
        if (std::filesystem::exists(target)) continue;
        std::error_code ec;
        if (copy)
            std::filesystem::copy_file(path, target, ec);
        else
            std::filesystem::rename(path, target, ec);
        if (ec) return std::nullopt;
        return target;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path) {
    return asideTo(path, "corrupt", false);
}

std::optional<std::filesystem::path> copyAside(const std::filesystem::path& path, const std::string& kind) {
    return asideTo(path, kind, true);
}

}  // namespace engine
