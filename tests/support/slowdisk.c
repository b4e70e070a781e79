// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program under test: a disk that takes its time. The first fsync() creates
// the file named by SLOWDISK_MARKER and then waits until a signal arrives (at most a minute)
// before doing the real call, so a test can interrupt a write exactly while it is being synced.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef int (*fsync_function)(int);

int fsync(int fd)
{
    static fsync_function real_fsync;
    static int stalled;
    if (!real_fsync)
        real_fsync = (fsync_function)dlsym(RTLD_NEXT, "fsync");
    const char *marker = getenv("SLOWDISK_MARKER");
    if (marker && !stalled) {
        stalled = 1;
        const int made = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0)
            close(made);
        struct timespec minute = {60, 0};
        // A signal ends the wait at once, whatever the handler's SA_RESTART says.
        nanosleep(&minute, NULL);
    }
    return real_fsync(fd);
}
