// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program under test: appends one line per modem-control ioctl (TIOCMBIS,
// TIOCMBIC, TIOCMSET) to the file named by MODEMLINES_LOG, then does the real call.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>

typedef int (*ioctl_function)(int, unsigned long, ...);

static void record(unsigned long request, int lines)
{
    const char *name = request == TIOCMBIS   ? "TIOCMBIS"
                       : request == TIOCMBIC ? "TIOCMBIC"
                                             : "TIOCMSET";
    const char *path = getenv("MODEMLINES_LOG");
    FILE *log = path ? fopen(path, "a") : NULL;
    if (!log)
        return;
    fprintf(log, "%s%s%s\n", name, (lines & TIOCM_RTS) ? " RTS" : "",
            (lines & TIOCM_DTR) ? " DTR" : "");
    fclose(log);
}

int ioctl(int fd, unsigned long request, ...)
{
    static ioctl_function real_ioctl;
    if (!real_ioctl)
        real_ioctl = (ioctl_function)dlsym(RTLD_NEXT, "ioctl");
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    if ((request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET) && argument)
        record(request, *(const int *)argument);
    return real_ioctl(fd, request, argument);
}
