/*
 * Binds each question to the real system: the callbacks ask afresh whenever they are called, while
 * UserFacts::OfThisProcess runs once, as the value is built.
 */
#include "platform/SettingsFacts.hpp"

#include "platform/Environment.hpp"
#include "platform/Folder.hpp"
#include "platform/WholeFile.hpp"

namespace zolt {

SettingsFacts SettingsFacts::System() {
    return SettingsFacts{
        Environment::Variable,
        WholeFile::NameTaken,
        Folder::AcceptsNewFiles,
        [](const std::string& path, StepJudge& judge, PathWalk::Making making) {
            return PathWalk::Walk(path, judge, making);
        },
        UserFacts::OfThisProcess(),
    };
}

} // namespace zolt
