#pragma once

#include "platform/DesktopEntryFinder.hpp"
#include "platform/ProgramKind.hpp"

#include <string>
#include <string_view>

namespace zolt {

// Decides whether a program shows windows of its own or needs a terminal.
//
// In this order: a file that cannot be opened, or is neither a native ELF
// program nor a "#!" script, is Other. A desktop entry whose Exec names the
// file decides next (DesktopEntryFinder). Then an ELF program that directly
// needs a display library (IsDisplayLibrary) is Window; every other ELF
// program and every script is Terminal.
class ProgramClassifier {
public:
    explicit ProgramClassifier(DesktopEntryFinder desktopEntries);

    // Desktop entries from the XDG folders of this process's environment.
    [[nodiscard]] static ProgramClassifier FromEnvironment();

    // program is the file that would start; path the PATH that bare names in
    // desktop entries are looked up on (nullptr: the system default).
    [[nodiscard]] ProgramKind Classify(const std::string& program, const char* path) const;

    // A DT_NEEDED name of a library that only a program with windows links.
    [[nodiscard]] static bool IsDisplayLibrary(std::string_view soname);

private:
    DesktopEntryFinder desktopEntries_;
};

} // namespace zolt
