#pragma once

#include <string>

namespace zolt {

// Why a command line did not start.
enum class StartFailure {
    None,          // it started
    NoSuchFile,    // it names no file (or nothing at all)
    NotFullPath,   // its file is named by a path that is not absolute
    NotOnPath,     // its bare first word is not found on PATH
    NotExecutable, // the file is there, but the user may not execute it
    Refused,       // the system refused to start it: error holds its errno
};

struct StartResult {
    StartFailure failure = StartFailure::None;
    int error = 0;            // the errno value, for Refused
    std::string systemText{}; // the system's text for error ("Exec format error")

    friend bool operator==(const StartResult&, const StartResult&) = default;
};

// Starts a command line and forgets it once it runs: only whether it could
// be started is reported, never how it ends.
class Launcher {
public:
    Launcher() = default;
    Launcher(const Launcher&) = default;
    Launcher& operator=(const Launcher&) = default;
    virtual ~Launcher() = default;
    // commandLine is NUL-terminated; an empty one names no file.
    [[nodiscard]] virtual StartResult Start(const char* commandLine) = 0;
};

} // namespace zolt
