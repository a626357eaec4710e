#pragma once

#include <string>
#include <vector>

namespace zolt {

// Starts programs and forgets them: only whether one could be started is
// ever known, never how it ends.
class Spawner {
public:
    Spawner() = default;
    Spawner(const Spawner&) = default;
    Spawner& operator=(const Spawner&) = default;
    virtual ~Spawner() = default;

    // Starts file (a path, never searched on PATH) with argv, argv[0]
    // included: 0 once the program runs, else the errno value of the failure.
    [[nodiscard]] virtual int Start(const std::string& file,
                                    const std::vector<std::string>& argv) const = 0;
    // The system's text for an errno value Start returned.
    [[nodiscard]] virtual std::string ErrorText(int error) const = 0;
};

// Starts programs with posix_spawn and forgets them; no shell ever sees them.
namespace ProcessStarter {

// Starts file (a path, never searched on PATH) with argv, argv[0] included.
// The child gets its own session, standard input from /dev/null, default
// signal dispositions and an empty signal mask, the caller's environment and
// folder, and no descriptors but 0, 1 and 2. It outlives the caller and is
// reaped as soon as it ends, so it never lingers as a zombie. Returns 0 once
// the program runs, else the errno value of the failure, the exec's own
// included (ENOENT, EACCES, ENOEXEC, ...). EINVAL for an empty file or argv.
[[nodiscard]] int Start(const std::string& file, const std::vector<std::string>& argv);

// The system's text for an errno value Start returned ("Exec format error"),
// whatever the locale.
[[nodiscard]] std::string ErrorText(int error);

} // namespace ProcessStarter

// ProcessStarter as the Spawner a start is handed.
class SystemSpawner final : public Spawner {
public:
    [[nodiscard]] int Start(const std::string& file,
                            const std::vector<std::string>& argv) const override {
        return ProcessStarter::Start(file, argv);
    }
    [[nodiscard]] std::string ErrorText(int error) const override {
        return ProcessStarter::ErrorText(error);
    }
};

} // namespace zolt
