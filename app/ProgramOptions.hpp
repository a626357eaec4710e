#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zolt {

// What the command line asks of the program. Read before anything else: a
// word the program does not know must never let it draw and start a program,
// least of all on a first run, which would draw from the whole disk.
//
// GNU conventions: long options only, each also taken as an abbreviation
// that names no other ("--ed" for "--edit"); options and operands in any
// order; "--" ends the options. The program takes no operands, so a word
// that is no option (after "--" too) is refused. No option takes a value.
struct ProgramOptions {
    enum class Action {
        Start,   // no option: the start-up work, as always
        Edit,    // --edit: the properties dialog alone; nothing drawn or started
        Help,    // --help: kUsage on standard output
        Version, // --version: the version line on standard output
        Refuse,  // problem says why; nothing is read, written or started
    };
    Action action = Action::Start;
    // For Refuse: the one line for standard error, naming the word refused
    // (its control bytes written as \xNN, so it stays one line) and pointing
    // to --help.
    std::string problem;

    // The exit status of a refused command line (GNU: 2 for a usage error).
    static constexpr int kRefusedStatus = 2;

    // The text --help prints.
    static const std::string_view kUsage;

    // arguments: the command line after the program's name, in order.
    // --help and --version answer as soon as they are read, whatever
    // follows; an unknown or ambiguous option, or one given a value
    // ("--edit=x"), refuses as soon as it is read; failing those, the first
    // operand refuses. Otherwise Edit when --edit was given, else Start.
    [[nodiscard]] static ProgramOptions Read(std::span<const std::string_view> arguments);
};

} // namespace zolt
