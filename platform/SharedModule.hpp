#pragma once

#include "platform/PathWalk.hpp"

#include <string>

namespace zolt {

// A shared object loaded into this process (dlopen), for code that must not
// be loaded before it is needed. It stays mapped until the process ends
// (RTLD_NODELETE), whatever happens to this value: the libraries it brings
// may leave handlers behind (atexit, thread-local destructors) that run
// until then.
class SharedModule {
public:
    // Loads the file a walk reached and opened for reading, its functions
    // bound as they are first called, its own symbols kept out of the global
    // scope: the very file the walk judged, through its descriptor
    // (/proc/self/fd), or by the walk's path where /proc is not there. Throws
    // std::runtime_error with the loader's message when it cannot be loaded.
    [[nodiscard]] static SharedModule Load(const Arrival& module);

    ~SharedModule();
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;
    SharedModule(SharedModule&& other) noexcept;
    SharedModule& operator=(SharedModule&& other) noexcept;

    // The address of the symbol name the module exports; nullptr when it
    // exports none by that name.
    [[nodiscard]] void* Symbol(const char* name) const;

private:
    explicit SharedModule(void* handle) : handle_(handle) {}
    void* handle_;
};

} // namespace zolt
