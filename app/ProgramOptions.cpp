/*
 * Turns the argument words into one ProgramOptions value in a single pass. Read takes each word as
 * an operand, the end marker or a long option, looks options up in kOptions and returns at the
 * first word that settles the answer. A remembered operand and --edit are weighed only after the
 * last word. Refusals are worded by Refused and Quoted; printing and ending are left to the
 * caller.
 */
#include "app/ProgramOptions.hpp"

#include <array>
#include <optional>

namespace zolt {

const std::string_view ProgramOptions::kUsage =
    "Usage: zolt [--edit]\n"
    "Starts a program drawn at random from its list and names it for 2.5 seconds\n"
    "in a small window; a click on the window opens the list for editing.\n"
    "\n"
    "  --edit     open the list for editing: nothing is drawn or started\n"
    "  --help     print this help and end\n"
    "  --version  print the version and end\n"
    "\n"
    "While the list is empty, a start fills it with the programs found two folder\n"
    "levels below / and starts one of them: write the list with --edit first.\n"
    "The list is zolt.INI beside the program, or ~/.config/zolt/zolt.INI where\n"
    "the program's folder is not the user's own; see zolt(1).\n";

namespace {

struct Option {
    std::string_view name;
    ProgramOptions::Action action;
};

// Names stand without dashes, since Read strips them before it compares.
constexpr std::array kOptions{
    Option{"edit", ProgramOptions::Action::Edit},
    Option{"help", ProgramOptions::Action::Help},
    Option{"version", ProgramOptions::Action::Version},
};

// The word as the user typed it, quoted; a control byte (a line break, an
// escape sequence for the terminal) is written out rather than sent.
std::string Quoted(std::string_view word) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string quoted = "'";
    for (const char c : word) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below, so
        // UTF-8 letters would be escaped too.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            quoted += "\\x";
            // High half first: a line break, 0x0a, becomes \x0a.
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xf];
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

ProgramOptions Refused(std::string_view what, std::string_view word, std::string_view after = {}) {
    return {ProgramOptions::Action::Refuse, "zolt: " + std::string(what) + " " + Quoted(word) +
                                                std::string(after) + "; try 'zolt --help'"};
}

} // namespace

ProgramOptions ProgramOptions::Read(std::span<const std::string_view> arguments) {
    bool edit = false;
    bool optionsEnded = false;
    std::optional<std::string_view> operand;
    for (const std::string_view word : arguments) {
        // An empty word lands here too, as it does not start with "-".
        if (optionsEnded || word == "-" || !word.starts_with('-')) {
            // Options after it still count, as GNU programs permute them first.
            if (!operand) {
                operand = word;
            }
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // No short options: "-h", and "-platform" of the toolkit, are unknown.
        if (!word.starts_with("--")) {
            return Refused("unrecognized option", word);
        }
        // For "--edit=x" equals is 6, so 4 characters from index 2 give "edit".
        const std::size_t equals = word.find('=');
        const std::string_view spelled =
            word.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
        const Option* match = nullptr;
        bool ambiguous = false;
        for (const Option& option : kOptions) {
            // An empty spelling, as in "--=x", is a prefix of every name and must match none.
            if (spelled.empty() || !option.name.starts_with(spelled)) {
                continue;
            }
            // A full name wins even where a longer name begins with it, whatever the table's
            // order.
            if (option.name == spelled) {
                match = &option;
                ambiguous = false;
                break;
            }
            // Set before match is replaced: a second name with this prefix makes the word
            // ambiguous.
            ambiguous = match != nullptr;
            match = &option;
        }
        if (match == nullptr) {
            return Refused("unrecognized option", word);
        }
        if (ambiguous) {
            return Refused("option", word, " is ambiguous");
        }
        // Checked before the action, so "--help=x" is refused, not answered.
        if (equals != std::string_view::npos) {
            return Refused("option", word, " takes no value");
        }
        if (match->action != Action::Edit) {
            return {match->action, {}};
        }
        edit = true;
    }
    // Held back until here so that a later --help still answers.
    if (operand) {
        return Refused("extra operand", *operand);
    }
    return {edit ? Action::Edit : Action::Start, {}};
}

} // namespace zolt
