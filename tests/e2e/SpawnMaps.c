/* Preloaded into the program by the end-to-end tests: at its first
 * posix_spawn, before the child is made, copies the libraries then mapped
 * (/proc/self/maps) into the file $ZOLT_TEST_SPAWN_MAPS. So the test sees
 * what was loaded at the very moment of the start, with no race. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

typedef int Spawn(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                  char* const[], char* const[]);

static void Record(void) {
    const char* path = getenv("ZOLT_TEST_SPAWN_MAPS");
    if (path == NULL) {
        return;
    }
    /* Only the first start counts; later ones find the file there. */
    const int to = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (to < 0) {
        return;
    }
    const int from = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    ssize_t got;
    while (from >= 0 && (got = read(from, buffer, sizeof buffer)) > 0) {
        if (write(to, buffer, (size_t)got) != got) {
            break;
        }
    }
    if (from >= 0) {
        close(from);
    }
    close(to);
}

__attribute__((visibility("default"))) int posix_spawn(pid_t* pid, const char* file,
                                                       const posix_spawn_file_actions_t* actions,
                                                       const posix_spawnattr_t* attributes,
                                                       char* const argv[], char* const envp[]) {
    Record();
    Spawn* real = NULL;
    *(void**)&real = dlsym(RTLD_NEXT, "posix_spawn"); /* POSIX's way past ISO C's object pointers */
    return real(pid, file, actions, attributes, argv, envp);
}

__attribute__((visibility("default"))) int posix_spawnp(pid_t* pid, const char* file,
                                                        const posix_spawn_file_actions_t* actions,
                                                        const posix_spawnattr_t* attributes,
                                                        char* const argv[], char* const envp[]) {
    Record();
    Spawn* real = NULL;
    *(void**)&real =
        dlsym(RTLD_NEXT, "posix_spawnp"); /* POSIX's way past ISO C's object pointers */
    return real(pid, file, actions, attributes, argv, envp);
}
