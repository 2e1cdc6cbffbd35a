#pragma once
// One log for the whole program. Lines carry the game's own prefixes; tests
// capture them with LogCapture. Thread-safe: the embedded server logs from
// its worker threads.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void info(std::string_view line) { write(LogLevel::Info, line); }
    static void warning(std::string_view line) { write(LogLevel::Warning, line); }
    static void error(std::string_view line) { write(LogLevel::Error, line); }
    static void write(LogLevel level, std::string_view line);

    // Replaces the sink and returns the previous one; an empty sink restores stderr.
    static Sink setSink(Sink sink);
    // A text for a log line: whole up to `max` bytes, otherwise its start
    // (cut at a character boundary) marked as cut, with the whole size.
    static std::string cut(std::string_view text, std::size_t max = 300);
    // Lines below this level are dropped (stderr gets Info by default).
    static void setMinimumLevel(LogLevel level);
};

// Collects every line written while it lives; restores the previous sink after.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    std::string text() const;  // all lines joined with '\n'
    bool contains(std::string_view needle) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Log::Sink previous_;
};

}  // namespace engine
