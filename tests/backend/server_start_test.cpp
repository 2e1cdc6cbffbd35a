// mergeroad-server with a database it cannot use: one error line without the
// password, exit status 1, and no file made in place of the database.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/backend/test_database.h"
#include "tests/support/temp_folder.h"

namespace backendtest {
namespace {

struct Run {
    int status = -1;
    std::string output;
};

// Runs the server in `folder` with --db `database`; stdout and stderr together.
Run runServer(const std::filesystem::path& folder, const std::string& database) {
    const std::string command = "cd '" + folder.string() +
                                "' && exec '" MERGEROAD_SERVER_BIN "' --listen 127.0.0.1:1 --db '" + database +
                                "' 2>&1";
    Run run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ServerStartTest, AnAddressThatCannotBeUsedIsOneErrorLineAndStatusOne) {
    std::string wrongPassword;
    if (const auto server = postgresServer(); !server.empty()) {
        // The test server's address with another password.
        const auto at = server.find('@'), colon = server.rfind(':', at);
        wrongPassword = server.substr(0, colon + 1) + "not-the-password-4711" + server.substr(at) + "/postgres";
    }
    struct Case {
        const char* label;
        std::string address;
        const char* password;
    };
    const Case cases[] = {
        {"unreachable", "postgresql://mergeroad:hush-hush-1234@127.0.0.1:1/mergeroad", "hush-hush-1234"},
        {"mistyped", "postgres:/mergeroad", nullptr},
        {"wrong credentials", wrongPassword, "not-the-password-4711"},
    };
    for (const auto& c : cases) {
        if (c.address.empty()) {
            std::printf("%s: skipped, %s\n", c.label, kNoPostgres);
            continue;
        }
        testsupport::TempFolder folder;
        auto run = runServer(folder.path(), c.address);
        EXPECT_EQ(run.status, 1) << c.label << ": " << run.output;
        ASSERT_FALSE(run.output.empty()) << c.label;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.label << ": not one line: " << run.output;
        EXPECT_NE(run.output.find("cannot be used"), std::string::npos) << c.label << ": " << run.output;
        if (c.password) {
            EXPECT_EQ(run.output.find(c.password), std::string::npos) << c.label << ": " << run.output;
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.label << ": made a file in place of the database";
    }
}

TEST(ServerStartTest, RedactedAddressesHideOnlyThePassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://game:s3cret@db.example.org:5432/mr", "postgresql://game:***@db.example.org:5432/mr"},
        {"postgresql://game@db.example.org/mr?password=s3cret&sslmode=verify-full",
         "postgresql://game@db.example.org/mr?password=***&sslmode=verify-full"},
        {"postgresql://db.example.org/mr", "postgresql://db.example.org/mr"},
        {"/var/lib/mergeroad/server.db", "/var/lib/mergeroad/server.db"},
    };
    for (const auto& [address, shown] : cases) EXPECT_EQ(backend::redactedAddress(address), shown);
}

}  // namespace
}  // namespace backendtest
