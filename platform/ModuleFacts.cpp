/*
 * Binds the file questions to stat and lstat, asked anew at each call, while the user is read
 * once, when System runs.
 */
#include "platform/ModuleFacts.hpp"

#include <sys/stat.h>

namespace zolt {

ModuleFacts ModuleFacts::System() {
    return ModuleFacts{
        [](const std::string& path) {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        },
        [](const std::string& path) { return PathFacts::Read(path); },
        UserFacts::OfThisProcess(),
    };
}

} // namespace zolt
