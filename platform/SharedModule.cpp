#include "platform/SharedModule.hpp"

#include <dlfcn.h>
#include <stdexcept>
#include <utility>

namespace zolt {

SharedModule SharedModule::Load(const std::string& path) {
    // What a window toolkit loads registers exit handlers and thread-local
    // destructors; unmapped before they run, they would jump into nothing.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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
