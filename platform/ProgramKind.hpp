#pragma once

namespace zolt {

// How a program must be started for the user to see it.
enum class ProgramKind {
    // Opens its own windows: started directly.
    Window,
    // Reads and writes a terminal: started inside a terminal emulator.
    Terminal,
    // Missing, unreadable, or neither a native ELF file nor a "#!" script:
    // started directly, never handed to a terminal (whose exec falls back to
    // a shell for a file the kernel refuses).
    Other,
};

} // namespace zolt
