/*
 * Ties a uniquely named directory to the lifetime of an object.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>

namespace testsupport {

TempFolder::TempFolder() {
    // mkdtemp overwrites the X's in place, hence the writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "mergeroad-test-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempFolder::~TempFolder() {
    // With ec, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
