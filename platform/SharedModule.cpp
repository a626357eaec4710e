#include "platform/SharedModule.hpp"

#include <dlfcn.h>
#include <stdexcept>
#include <utility>

namespace zolt {

SharedModule SharedModule::Load(const Arrival& module) {
    const std::string& path = module.path();
    // What a window toolkit loads registers exit handlers and thread-local
    // destructors; unmapped before they run, they would jump into nothing.
    // Bound as a linked program is: each function at its first call, not all
    // of them here, which costs the start a good part of a millisecond. The
    // module itself leaves nothing undefined, and a library short of the
    // versions it needs is refused here all the same.
    constexpr int kMode = RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE;
    void* handle = nullptr;
    if (module.entry().ok()) {
        const std::string opened = "/proc/self/fd/" + std::to_string(module.entry().get());
        handle = ::dlopen(opened.c_str(), kMode);
    }
    // Without /proc the descriptor has no name: the walk's path then, whose
    // folders the walk found closed to everyone but the user and root.
    if (handle == nullptr) {
        handle = ::dlopen(path.c_str(), kMode);
    }
    if (handle == nullptr) {
        const char* reason =
            ::dlerror(); // NOLINT(concurrency-mt-unsafe): one loader call at a time
        throw std::runtime_error(reason != nullptr ? reason : path + ": cannot be loaded");
    }
    return SharedModule(handle);
}

SharedModule::~SharedModule() {
    if (handle_ != nullptr) {
        ::dlclose(handle_);
    }
}

SharedModule::SharedModule(SharedModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedModule& SharedModule::operator=(SharedModule&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
}

void* SharedModule::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

} // namespace zolt
