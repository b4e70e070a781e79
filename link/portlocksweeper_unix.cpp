// SPDX-License-Identifier: GPL-3.0-or-later
#include "portlocksweeper.h"

#include "portdiagnosis.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// When a process started, in clock ticks after boot (field 22 of /proc/<pid>/stat): with the
// pid, it names one process for good, as a pid alone does not once the pid is used again. 0
// when there is no such process (or no /proc).
unsigned long long startTimeOf(pid_t pid)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[1024] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    // The program's name, in parentheses, may hold spaces: the fields are counted after it.
    const char *field = std::strrchr(text, ')');
    for (int space = 0; field && space < 20; ++space)
        field = std::strchr(field + 1, ' ');
    return field ? std::strtoull(field + 1, nullptr, 10) : 0;
}

// Whether `pid` still names the program that was watched, or no process at all: when it has
// been given to another process since, that process may hold a lock under the same pid.
bool isProgramOrGone(pid_t pid, unsigned long long programStart)
{
    const unsigned long long start = startTimeOf(pid);
    return start == 0 || programStart == 0 || start == programStart;
}

// Only this user's regular files whose first line is the pid: a lock another program has
// taken since names that program.
bool namesProcess(int folder, const char *name, pid_t pid)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    char text[32] = {};
    const bool readable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                          status.st_uid == ::getuid() && ::read(fd, text, sizeof text - 1) > 0;
    ::close(fd);
    if (!readable)
        return false;
    char *end = nullptr;
    const long holder = std::strtol(text, &end, 10);
    return end != text && (*end == '\n' || *end == ' ' || *end == '\0') && holder == long(pid);
}

void sweep(const std::vector<std::string> &folders, pid_t pid, unsigned long long programStart)
{
    for (const std::string &path : folders) {
        DIR *folder = ::opendir(path.c_str());
        if (!folder)
            continue;
        while (const dirent *entry = ::readdir(folder)) {
            if (std::strncmp(entry->d_name, "LCK..", 5) == 0 &&
                namesProcess(::dirfd(folder), entry->d_name, pid) &&
                isProgramOrGone(pid, programStart))
                ::unlinkat(::dirfd(folder), entry->d_name, 0);
        }
        ::closedir(folder);
    }
}

[[noreturn]] void sweepAfterEnd(int endOfProgram, const std::vector<std::string> &folders,
                                pid_t program, unsigned long long programStart)
{
    // What the terminal or a desktop sends is meant for the program, which handles it; this
    // only waits for the program to be gone.
    for (const int number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE})
        ::signal(number, SIG_IGN);
    // Whoever reads the program's output sees it end with the program.
    if (const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC); nothing >= 0) {
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(nothing, standard);
        ::close(nothing);
    }
    // Nothing is ever written: the read ends when the program's end of the pipe closes, which
    // happens however the program ends. Any other end of the wait leaves the files alone.
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::read(endOfProgram, &byte, 1);
    } while (got > 0 || (got < 0 && errno == EINTR));
    // This may run long after the program ended (this process stopped, the machine suspended),
    // when its pid may belong to another program.
    if (got == 0)
        sweep(folders, program, programStart);
    ::_exit(0);
}

} // namespace

void PortLockSweeper::start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    std::vector<std::string> folders;
    for (const QString &folder : PortDiagnosis::lockFolders())
        folders.push_back(QFile::encodeName(folder).toStdString());
    int ends[2] = {-1, -1};
    // Without the pipe or the fork the program still removes its lock files whenever it ends
    // through its own code.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t program = ::getpid();
    const unsigned long long programStart = startTimeOf(program);
    const pid_t sweeper = ::fork();
    if (sweeper == 0) {
        ::close(ends[1]);
        sweepAfterEnd(ends[0], folders, program, programStart);
    }
    ::close(ends[0]);
    if (sweeper < 0)
        ::close(ends[1]);
    // Otherwise the write end stays open, unused, for as long as this process lives.
}
