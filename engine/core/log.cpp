/*
 * Routes each log line to one process-wide sink, or to stderr when none is set. The level check
 * comes first; one mutex then covers both calling the sink and replacing it, so a sink must not
 * log or call setSink itself. LogCapture installs a sink that stores lines and puts the previous
 * one back when destroyed, so nested captures must end in reverse order.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>

namespace engine {

std::string Log::cut(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    // With max 300 and a two-byte character at bytes 299 and 300, text[300] is a continuation
    // byte, so end drops to 299 and the whole character is left out.
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
    return std::string(text.substr(0, end)) + "... (cut; " + std::to_string(text.size()) + " bytes in all)";
}
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& currentSink() {
    static Log::Sink sink;
    return sink;
}

std::atomic<int> minimumLevel{static_cast<int>(LogLevel::Info)};

void writeStderr(LogLevel level, std::string_view line) {
    const char* tag = level == LogLevel::Error ? "E " : level == LogLevel::Warning ? "W " : "";
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
}

}  // namespace

void Log::write(LogLevel level, std::string_view line) {
    if (static_cast<int>(level) < minimumLevel.load()) return;
    std::lock_guard lock(sinkMutex());
    if (currentSink())
        currentSink()(level, line);
    else
        writeStderr(level, line);
}

Log::Sink Log::setSink(Sink sink) {
    // Holding the lock means no call to the old sink is still running on return, so a LogCapture
    // can then free its lines.
    std::lock_guard lock(sinkMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

void Log::setMinimumLevel(LogLevel level) { minimumLevel = static_cast<int>(level); }

LogCapture::LogCapture() {
    previous_ = Log::setSink([this](LogLevel, std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::string LogCapture::text() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& l : lines_) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

bool LogCapture::contains(std::string_view needle) const { return text().find(needle) != std::string::npos; }

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
