// The program side of the runtime boundary: linked with its own C++ runtime,
// as zolt is, it loads the module (argv[1]), which uses the shared one, and
// checks what crossed: a string each way, a virtual call into the program,
// and the program's exception caught in the module by its type.
#include "app/RuntimeBoundary.hpp"

#include <cstdio>
#include <dlfcn.h>
#include <stdexcept>

namespace {

class Program final : public zolt::test::ProgramSide {
public:
    [[nodiscard]] std::string Name() const override {
        return "a name long enough for the program's runtime to allocate it";
    }
    void Fail() const override { throw std::runtime_error("thrown by the program"); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fputs("usage: zolt_runtime_boundary MODULE\n", stderr);
        return 2;
    }
    void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto* cross =
        module == nullptr
            ? nullptr
            : reinterpret_cast<ZoltFixtureCross*>(::dlsym(module, kZoltFixtureCrossSymbol));
    if (cross == nullptr) {
        // One thread: dlerror's state is this one's.
        (void)std::fprintf(stderr, "cannot load %s: %s\n", argv[1],
                           ::dlerror()); // NOLINT(concurrency-mt-unsafe)
        return 1;
    }
    const Program program;
    std::string seen;
    const int status = cross(&program, &seen);
    const std::string expected = program.Name() + " | thrown by the program | thrown by the module";
    if (status != 0 || seen != expected) {
        (void)std::fprintf(stderr, "status %d, the module saw \"%s\"\n", status, seen.c_str());
        return 1;
    }
    seen.clear(); // the module's allocation, freed by the program's runtime
    seen.shrink_to_fit();
    ::dlclose(module);
    return 0;
}
