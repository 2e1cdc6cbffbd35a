#pragma once
// A command run through the shell, as the tests run the game's and the server's
// own executables and the tools beside them.
#include <string>

namespace testsupport {

struct CommandRun {
    int status = -1;     // the exit status; -1 when it did not run or did not end normally
    std::string output;  // its standard output and standard error together
};

CommandRun runCommand(const std::string& command);

}  // namespace testsupport
