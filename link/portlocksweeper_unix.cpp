// SPDX-License-Identifier: GPL-3.0-or-later
#include "portlocksweeper.h"

#include "portdiagnosis.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What getdents64 hands back for each name in a folder.
struct FolderEntry
{
    ino64_t inode;
    off64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// When a process started, in clock ticks after boot (field 22 of /proc/<pid>/stat): with the
// pid, it names one process for good, as a pid alone does not once the pid is used again. 0
// when there is no such process (or no /proc).
unsigned long long startTimeOf(pid_t pid)
{
    // Runs in the forked companion too, so only async-signal-safe calls: no stdio, no malloc.
    char path[48] = "/proc/";
    char digits[24];
    int length = 0;
    for (unsigned long value = static_cast<unsigned long>(pid); length == 0 || value > 0;
         value /= 10)
        digits[length++] = char('0' + value % 10);
    std::size_t end = std::strlen(path);
    while (length > 0)
        path[end++] = digits[--length];
    std::memcpy(path + end, "/stat", sizeof "/stat");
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

// The folder is read with getdents64 rather than opendir(), which allocates: the companion is
// forked from a process that may have other threads by then.
void sweepFolder(const char *path, pid_t pid, unsigned long long programStart)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(8) char entries[4096];
    long got = 0;
    while ((got = ::syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
        for (long offset = 0; offset < got;) {
            const auto *entry = reinterpret_cast<const FolderEntry *>(entries + offset);
            offset += entry->length;
            if (std::strncmp(entry->name, "LCK..", 5) == 0 &&
                namesProcess(folder, entry->name, pid) && isProgramOrGone(pid, programStart))
                ::unlinkat(folder, entry->name, 0);
        }
    }
    ::close(folder);
}

void sweep(const std::vector<std::string> &folders, pid_t pid, unsigned long long programStart)
{
    for (const std::string &path : folders)
        sweepFolder(path.c_str(), pid, programStart);
}

// Where the companion keeps its end of the pipe: the first one past the standard streams.
constexpr int OwnDescriptor = 3;

void closeDescriptorsFrom(int first)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, ~0U, 0) == 0)
        return;
#endif
    struct rlimit limit = {};
    const long last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? long(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                          : 1024;
    for (long descriptor = first; descriptor < last; ++descriptor)
        ::close(int(descriptor));
}

[[noreturn]] void sweepAfterEnd(int endOfProgram, const std::vector<std::string> &folders,
                                pid_t program, unsigned long long programStart)
{
    // What the terminal or a desktop sends is meant for the program, which handles it; this
    // only waits for the program to be gone.
    for (const int number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE})
        ::signal(number, SIG_IGN);
    // Started late, the companion inherits whatever the program had open (its display
    // connection, a port another thread is opening): it keeps none of it, or a port would stay
    // open for as long as the program runs. The pipe moves above the standard streams first.
    int waitOn = endOfProgram;
    if (endOfProgram != OwnDescriptor && ::dup2(endOfProgram, OwnDescriptor) >= 0)
        waitOn = OwnDescriptor;
    closeDescriptorsFrom(waitOn + 1);
    // Whoever reads the program's output sees it end with the program.
    if (const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC); nothing >= 0) {
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            if (standard != waitOn)
                ::dup2(nothing, standard);
        }
        if (nothing != waitOn && nothing > STDERR_FILENO)
            ::close(nothing);
    }
    // Nothing is ever written: the read ends when the program's end of the pipe closes, which
    // happens however the program ends. Any other end of the wait leaves the files alone.
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::read(waitOn, &byte, 1);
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
    static std::atomic_bool started = false;
    if (started.exchange(true))
        return;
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
