// The headless script parser: any text gives steps or a reason, never a trap.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto steps = parseScript(script, &error);
    if (!steps && error.empty()) std::abort();  // a refusal always says why
    return 0;
}
