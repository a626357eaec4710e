#include "platform/ProgramClassifier.hpp"

#include "platform/ElfReader.hpp"
#include "platform/UniqueFd.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zolt {

namespace {

// Library names up to the ".so" that follows, and why each means windows:
//   libX11, libxcb       the X protocol client libraries; every X program,
//                        toolkit or not, links one of them (libxcb-* are
//                        extensions that come with libxcb, not on their own)
//   libwayland-client    the Wayland protocol client library
//   libgtk-*, libgdk-*   GTK 2/3/4 and its window layer (not libgdk_pixbuf,
//                        which only decodes images)
//   libQt*Gui, libQt*Widgets  Qt 4/5/6 GUI and widgets (QtCore alone is used
//                        by command-line tools)
//   libSDL, libSDL2, libSDL3, libglfw  game and media libraries whose purpose is a
//                        window; they load X11/Wayland at run time, so the program
//                        itself needs no X library (libSDL2_mixer and the like are
//                        add-ons and do not count)
//   libfltk, libwx_* (but libwx_base*), libtk  the FLTK, wxWidgets GUI and Tk
//                        toolkits (wxWidgets' base library is its non-GUI part)
//   libelementary, libsfml-window  EFL's widget set and SFML's window module
// libGL and libEGL are left out: both also serve off-screen rendering, and a
// program that draws into a window of its own links one of the above as well.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool ProgramClassifier::IsDisplayLibrary(std::string_view soname) {
    const std::size_t so = soname.find(".so");
    if (so == std::string_view::npos) {
        return false;
    }
    const std::string_view stem = soname.substr(0, so);
    for (const std::string_view exact :
         {"libX11", "libxcb", "libwayland-client", "libglfw", "libelementary", "libsfml-window"}) {
        if (stem == exact) {
            return true;
        }
    }
    if (StartsWith(stem, "libgtk-") || StartsWith(stem, "libgdk-") || StartsWith(stem, "libfltk") ||
        (StartsWith(stem, "libwx_") && !StartsWith(stem, "libwx_base"))) {
        return true;
    }
    if (StartsWith(stem, "libQt")) {
        std::string_view rest = stem.substr(std::string_view("libQt").size());
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
            rest.remove_prefix(1);
        }
        return rest == "Gui" || rest == "Widgets";
    }
    for (const std::string_view versioned : {"libSDL", "libtk"}) {
        if (StartsWith(stem, versioned)) {
            // libSDL2-2.0, libSDL-1.2, libSDL3, libtk8.6: a version, not an add-on.
            std::string_view rest = stem.substr(versioned.size());
            while (!rest.empty() && ((rest.front() >= '0' && rest.front() <= '9') ||
                                     rest.front() == '.' || rest.front() == '-')) {
                rest.remove_prefix(1);
            }
            return rest.empty();
        }
    }
    return false;
}

ProgramClassifier::ProgramClassifier(DesktopEntryFinder desktopEntries)
    : desktopEntries_(std::move(desktopEntries)) {}

ProgramClassifier ProgramClassifier::FromEnvironment() {
    // Read on the one thread that starts programs; nothing here changes the environment.
    return ProgramClassifier(DesktopEntryFinder(DesktopEntryFinder::ApplicationFolders(
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), std::getenv("HOME"))));
}

ProgramKind ProgramClassifier::Classify(const std::string& program, const char* path) const {
    std::optional<ElfReader::Image> elf;
    bool script = false;
    // Only a regular file is opened: opening a device can have effects of its own.
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return ProgramKind::Other;
    }
    {
        const UniqueFd fd(::open(program.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.get() < 0) {
            return ProgramKind::Other;
        }
        std::array<char, 2> magic{};
        script = ::pread(fd.get(), magic.data(), 2, 0) == 2 && magic[0] == '#' && magic[1] == '!';
        if (!script) {
            elf = ElfReader::Read(fd.get());
        }
    }
    if (!script && !(elf && elf->native && elf->startable)) {
        return ProgramKind::Other;
    }
    if (const auto decided = desktopEntries_.Find(program, path)) {
        return *decided;
    }
    if (elf && std::any_of(elf->needed.begin(), elf->needed.end(), IsDisplayLibrary)) {
        return ProgramKind::Window;
    }
    return ProgramKind::Terminal;
}

} // namespace zolt
