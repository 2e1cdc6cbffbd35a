/*
 * Runs a command through popen, reads its merged output to the end, and only then closes the pipe,
 * which waits for the exit status.
 */
#include "tests/support/command_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace testsupport {

CommandRun runCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace testsupport
