// The server's request handlers: any body, path, credential and request id is
// answered, never with a failure of the server's own, and every game path
// answers JSON; the pages of mailed links take any query and form. One
// database for the whole run, with one signed-in player.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/game_api.h"
#include "backend/sqlite_storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"

namespace {

// Method and path pairs, picked by the input's first byte modulo their number, 25: byte 27 gives
// index 2, the login. Inserting or reordering entries changes which handler a stored input
// reaches.
const char* const kRoutes[][2] = {
    {"POST", "/api/register"},
    {"GET", "/api/guestregister"},
    {"POST", "/api/login"},
    {"GET", "/api/logout"},
    {"POST", "/api/forgotpassword"},
    {"POST", "/api/resetpassword"},
    {"GET", "/api/email/resend"},
    {"POST", "/api/updateguestinfo"},
    {"POST", "/api/savegame"},
    {"POST", "/api/loadgame"},
    {"POST", "/api/merge_car"},
    {"POST", "/api/updatexcoin"},
    {"POST", "/api/update_free_count"},
    {"POST", "/api/checktime"},
    {"GET", "/api/top200"},
    {"GET", "/api/total_car"},
    {"GET", "/api/get_transfer_coin"},
    {"POST", "/api/transfer_coin_seen"},
    {"GET", "/api/userdetail"},
    {"POST", "/api/ref_level6"},
    {"POST", "/api/transfer"},
    {"GET", "/UnixTime/tounix"},
    {"GET", "/reset"},
    {"POST", "/reset"},
    {"GET", "/verify"},
};

// The world all inputs share: a database in its own temporary folder, a clock moved by hand and
// one logged-in player. Members are destroyed in reverse order, so api goes before the storage and
// clock it was given; keep them declared in this order.
struct Server {
    std::filesystem::path folder;
    engine::ManualClock clock;
    backend::BackendSettings settings;
    std::unique_ptr<backend::SqliteStorage> storage;
    std::unique_ptr<backend::GameApi> api;
    std::string token;

    Server() {
        engine::Log::setMinimumLevel(engine::LogLevel::Error);
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/mergeroad-fuzz-XXXXXX";
        folder = mkdtemp(name);
        settings.withTestHashing();
        // The limits are raised to 1073741824 so that a long run keeps reaching the handlers
        // instead of being turned away for too many tries.
        settings.registrationsPerAddress = 1 << 30;
        settings.guestRegistrationsPerAddress = 1 << 30;
        settings.failedLoginsPerAddress = 1 << 30;
        settings.failedLoginsPerAccount = 1 << 30;
        settings.failedLoginDelayMillis = 0;
        settings.clock = &clock;
        storage = std::make_unique<backend::SqliteStorage>(folder / "fuzz.db", 2);
        api = std::make_unique<backend::GameApi>(*storage, settings);
        backend::HttpRequest r;
        r.method = "POST";
        r.path = "/api/register";
        r.peerAddress = "127.0.0.1";
        r.body = R"({"email":"fuzz@example.com","password":"secret1","c_password":"secret1","name":"f"})";
        // The answer is not looked at: if the registration fails, the login below yields no token
        // and the run stops there.
        api->handle(r);
        r.path = "/api/login";
        r.body = R"({"email":"fuzz@example.com","password":"secret1"})";
        auto answer = nlohmann::json::parse(api->handle(r).body, nullptr, false);
        token = answer["success"].value("token", "");
        // Going on without a token would quietly leave the signed-in paths untested.
        if (token.empty()) std::abort();
    }
    ~Server() { std::filesystem::remove_all(folder); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and kept for the whole process, so what one input stores is still
    // there for the next, and a failure may depend on the inputs before it.
    static Server server;
    // Two bytes steer the request; the rest, possibly nothing, becomes its body.
    if (size < 2) return 0;
    const auto& route = kRoutes[data[0] % std::size(kRoutes)];
    backend::HttpRequest r;
    r.method = route[0];
    r.path = route[1];
    r.peerAddress = "127.0.0.1";
    // The second byte: which credential, and whether a request id comes with it.
    switch (data[1] % 4) {
        case 0:
            break;
        case 1:  // a logout would end the one session the other inputs share
            if (r.path != "/api/logout") r.authorization = "Bearer " + server.token;
            break;
        case 2:
            // Has the form of a bearer token but is made up, to reach the handling of unknown
            // sessions.
            r.authorization = "Bearer " + std::string(64, 'a');
            break;
        default:
            r.authorization = "Basic x";
            break;
    }
    // Bit 2 is independent of the credential choice above: byte 5 gives 5 % 4 = 1, the player's
    // token, and also the key "fuzz-key-00000005". Equal bytes repeat a key, often with a
    // different body or path.
    if (data[1] & 4) r.idempotencyKey = "fuzz-key-0000000" + std::to_string(data[1]);
    r.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    // Pages outside /api/ opened with GET take the same bytes as their query.
    if (r.method == "GET" && r.path.rfind("/api/", 0) != 0) r.query = r.body;
    // Time moves one second per input and not with the real clock, so the same sequence of inputs
    // sees the same times.
    server.clock.advanceSeconds(1);
    auto answer = server.api->handle(r);
    // Aborting is how libFuzzer learns of a failure; refusals below 500 are accepted answers.
    if (answer.status >= 500) std::abort();
    // Only a 200 under /api/ has to parse as JSON. With exceptions turned off, the parser reports
    // bad text as a discarded value.
    if (answer.status == 200 && r.path.rfind("/api/", 0) == 0 &&
        nlohmann::json::parse(answer.body, nullptr, false).is_discarded())
        std::abort();
    return 0;
}
