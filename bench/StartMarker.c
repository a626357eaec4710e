/* The drawn program of the start-up measurement: a window program by its
 * libraries (it needs libX11, as xeyes does), which writes the wall-clock time
 * at which it runs, in seconds, into the file $ZOLT_BENCH_STAMP and ends. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = getenv("ZOLT_BENCH_STAMP");
    FILE* stamp = path != NULL ? fopen(path, "w") : NULL;
    if (stamp == NULL) {
        return 1;
    }
    fprintf(stamp, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
    fclose(stamp);
    /* Keeps libX11 needed (a linker may drop an unused library); the
     * measurement never sets the variable. */
    if (getenv("ZOLT_BENCH_NEVER") != NULL) {
        XCloseDisplay(XOpenDisplay(NULL));
    }
    return 0;
}
