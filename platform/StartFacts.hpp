#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/DesktopEntryFinder.hpp"
#include "platform/PathFacts.hpp"
#include "platform/ProgramFile.hpp"

#include <optional>
#include <string>
#include <sys/types.h>

namespace zolt {

// What the system reports for planning a start. Each answer is a fact about
// the system as it is now; what to make of them is the planner's business.
class StartFacts {
public:
    virtual ~StartFacts() = default;

    // Whether something other than a folder is at path (links followed).
    [[nodiscard]] virtual bool NamesFile(const std::string& path) const = 0;
    // The executable file a bare name is found as in PATH's absolute folders;
    // nothing when it is not there.
    [[nodiscard]] virtual std::optional<std::string> OnPath(const std::string& name) const = 0;
    // What the file at path is.
    [[nodiscard]] virtual ProgramFacts Program(const std::string& path) const = 0;
    // What the first desktop entry that starts the file at path says about a
    // terminal; nothing when no entry starts it.
    [[nodiscard]] virtual std::optional<TerminalKey>
    DesktopEntry(const std::string& path) const = 0;
    // The current folder, absolute; empty when it cannot be told.
    [[nodiscard]] virtual std::string CurrentFolder() const = 0;
    // The folder that holds the running program's file, absolute and free of
    // links; empty when it cannot be told.
    [[nodiscard]] virtual std::string ProgramFolder() const = 0;
    // Every step of the way to the absolute path (see PathFacts).
    [[nodiscard]] virtual PathFacts Path(const std::string& path) const = 0;
    // The user programs start as, and what the account databases say of that
    // user (read when asked: it may walk every account).
    [[nodiscard]] virtual uid_t User() const = 0;
    [[nodiscard]] virtual AccountFacts Account() const = 0;
};

} // namespace zolt
