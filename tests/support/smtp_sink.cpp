/*
 * Starts a Python SMTP server as a child process and talks to it through two pipes and a folder.
 * The constructor makes a certificate if asked, spawns the child and waits for the line that names
 * its port. Commands go to the child's standard input, which also keeps it running, while mails
 * are read back as JSON files from the folder. Two free functions pick a header or a link out of a
 * mail's text.
 */
#include "tests/support/smtp_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// Reads byte by byte so that nothing past the line is consumed. At end of file it returns what
// came so far, perhaps nothing.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace

SmtpSink::SmtpSink(Options options) {
    if (options.startTls) {
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
            (folder_ / "key.pem").string() + "' -out '" + certificate().string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    }
    std::filesystem::create_directories(folder_ / "mail");
    std::vector<std::string> args = {"/usr/bin/python3", MERGEROAD_SMTP_SERVER_SCRIPT, "--dir",
                                     (folder_ / "mail").string()};
    if (options.startTls)
        for (const std::string& a : {std::string("--tls-cert"), certificate().string(), std::string("--tls-key"),
                                     (folder_ / "key.pem").string()})
            args.push_back(a);
    if (!options.user.empty())
        for (const std::string& a : {std::string("--user"), options.user, std::string("--password"), options.password})
            args.push_back(a);
    if (options.down) args.emplace_back("--down");
    // posix_spawn wants a null-terminated array of mutable strings. The pointers lead into args,
    // which must not change from here until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    // Close-on-exec leaves the child only the two ends duplicated onto its standard input and
    // output. If it inherited the write end of its own input, closing ours would never give it an
    // end of file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipes");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("cannot start the SMTP server");
    pid_ = pid;
    input_ = in[1];
    // Blocks until the child reports. Our copy of the pipe's write end is closed by now, so a
    // child that dies early gives an end of file instead of a hang.
    const std::string line = readLine(out[0]);
    ::close(out[0]);
    if (line.rfind("port ", 0) != 0) throw std::runtime_error("the SMTP server did not start: " + line);
    // Skips the 5 characters of "port ": "port 2525" gives 2525.
    port_ = std::stoi(line.substr(5));
}

SmtpSink::~SmtpSink() {
    // Must come before the wait, as it is the signal to end. The loop below then allows 100 times
    // 50 ms, about 5 seconds, before the kill; waitpid() also reaps the child.
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
        // It ends with its input; a child stuck anyway is ended after a while.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void SmtpSink::up() {
    const char line[] = "up\n";
    // The terminating null is not sent: 3 bytes go out of an array of 4.
    if (::write(input_, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1))
        throw std::runtime_error("the SMTP server does not listen to its input");
}

std::vector<nlohmann::json> SmtpSink::mails() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "mail"))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory iteration has no fixed order, so the order of the mails rests on their file names.
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> out;
    for (const auto& f : files) {
        std::ifstream in(f);
        std::stringstream text;
        text << in.rdbuf();
        out.push_back(nlohmann::json::parse(text.str()));
    }
    return out;
}

std::vector<nlohmann::json> SmtpSink::waitForMails(std::size_t count, int seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        auto found = mails();
        // The folder is read before the deadline is checked, so even a wait of 0 seconds looks
        // once.
        if (found.size() >= count || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string mailHeader(const std::string& content, const std::string& name) {
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;  // the body begins
        // The name must match in case and be followed by a colon. For "Subject: Hi" the colon is
        // at 7 and the value starts at 9, past the space; the size check keeps that start within
        // the line.
        if (line.size() > name.size() + 1 && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
            return line.substr(name.size() + 2);
    }
    return {};
}

std::string linkIn(const std::string& content, const std::string& prefix) {
    const auto at = content.find(prefix);
    if (at == std::string::npos) return {};
    // The link runs to the next space or line break, or to the end of the text: in "Open go/7 now"
    // the prefix "go/" gives "go/7".
    const auto end = content.find_first_of(" \r\n", at);
    return content.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace testsupport
