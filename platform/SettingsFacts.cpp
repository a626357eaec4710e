#include "platform/SettingsFacts.hpp"

#include "platform/Environment.hpp"
#include "platform/Folder.hpp"
#include "platform/WholeFile.hpp"

namespace zolt {

SettingsFacts SettingsFacts::System() {
    return SettingsFacts{
        Environment::Variable,      WholeFile::Exists,
        Folder::AcceptsNewFiles,    [](const std::string& path) { return PathFacts::Read(path); },
        UserFacts::OfThisProcess(),
    };
}

} // namespace zolt
