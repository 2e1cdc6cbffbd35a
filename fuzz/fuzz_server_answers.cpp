// What the game reads from the server's answers: the answer reader every call
// goes through, and each answer record. Any body reads or is refused, and a
// record that reads writes back to a text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "records/server_records.h"
#include "server/server_answer.h"

namespace {

template <class Record>
void roundTrip(const std::string& body) {
    Record first;
    if (!engine::json::read(body, first)) return;
    const std::string written = engine::json::write(first);
    Record second;
    if (!engine::json::read(written, second) || engine::json::write(second) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet [[maybe_unused]] = (engine::Log::setMinimumLevel(engine::LogLevel::Error), true);
    engine::http::Response response;
    response.ok = true;
    response.status = 200;
    response.body.assign(reinterpret_cast<const char*>(data), size);
    ServerAnswer answer("fuzz", response);
    // The members the calls read, each through every reading.
    for (auto path : {std::initializer_list<std::string_view>{"success"},
                      {"success", "token"},
                      {"success", "user"},
                      {"success", "error"},
                      {"success", "deder_transfer_recieved"},
                      {"success", "receipt_key"},
                      {"error"},
                      {"message"},
                      {"msg"}}) {
        const auto* v = answer.member(path);
        (void)ServerAnswer::plainText(v);
        if (v) {
            (void)ServerAnswer::integerCode(*v);
            (void)ServerAnswer::jsonText(*v);
            (void)ServerAnswer::element0(v);
        }
        (void)answer.need(path);
    }
    roundTrip<LoginInfo>(response.body);
    roundTrip<UserInfo>(response.body);
    roundTrip<APISaveData>(response.body);
    roundTrip<MergeCarResponse>(response.body);
    roundTrip<TopInfo>(response.body);
    roundTrip<TotalCarStatistic>(response.body);
    roundTrip<ListRefferalUser>(response.body);
    return 0;
}
