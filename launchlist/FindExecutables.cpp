/*
 * Walks two folder levels below the root with three nested enumerations and appends each storable
 * match to the caller's list, leaving earlier entries in place.
 */
#include "launchlist/FindExecutables.hpp"

#include "launchlist/SettingsFile.hpp"

namespace zolt {

void FindExecutables(std::string_view root, const TextRules& rules,
                     const DirectoryEnumerator& directories, std::vector<std::string>& list) {
    const char sep = rules.PathSeparator();
    const std::string base(root);
    FoundEntry level1;
    FoundEntry level2;
    FoundEntry file;
    const auto top = directories.Open(base + "*", kAttrDirectory);
    while (top->Next(level1)) {
        const std::string folder = base + level1.name + sep;
        const auto middle = directories.Open(folder + "*", kAttrDirectory);
        while (middle->Next(level2)) {
            const std::string sub = folder + level2.name + sep;
            const std::string& prefix = level2.name == "." ? folder : sub;
            const auto files = directories.Open(sub + "*.EXE", kAttrArchive);
            while (files->Next(file)) {
                std::string path = prefix + file.name;
                if (SettingsFile::Storable(path)) {
                    list.push_back(std::move(path));
                }
            }
        }
    }
}

} // namespace zolt
