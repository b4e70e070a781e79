// SPDX-License-Identifier: GPL-3.0-or-later
// startup-timer RUNS -- PROGRAM_A [ARGS] -- PROGRAM_B [ARGS]
// Starts A and B alternately, RUNS times each, on the X server in $DISPLAY. For each start it
// takes the time from spawning to the first top-level window mapped, then, a second later, the
// resident set size; prints each run and the medians with the ratio B/A.
#include <QtGlobal>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to each child, so both programs see this one's environment, $DISPLAY included.
extern char **environ;

namespace {

struct Sample
{
    double startMs;
    long residentKiB;
};

// Reads the figure from the kernel's status file: "VmRSS:   51200 kB" gives 51200, as strtol skips
// the blanks and stops at the unit. Gives -1 when the process is gone or has no such line.
long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Takes the arguments by value because it appends the null pointer that posix_spawn needs at the
// end; the caller's list is used again in the next run.
Sample measure(Display *display, std::vector<char *> argv)
{
    argv.push_back(nullptr);
    // On the root window this mask reports the mapping of its direct children, the top-level
    // windows.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Also discards events already queued, so a window of the previous program cannot end this
    // measurement. It comes before the clock starts.
    XSync(display, True);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the program has to be given as a path.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    double startMs = -1;
    // Events are not matched to the process: the first top-level window mapped by anyone ends the
    // wait, so nothing else may open one meanwhile.
    while (startMs < 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display))
            startMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long resident = residentKiB(pid);
    // The memory is read before this, while the process still exists. Waiting afterwards reaps it,
    // so the next start does not overlap with it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {startMs, resident};
}

// Needs at least one value; an even count gives the upper of the two middle ones.
template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: startup-timer RUNS -- PROGRAM_A [ARGS] -- PROGRAM_B [ARGS]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<char *> programs[2];
    int which = 0;
    // "3 -- ./a -x -- ./b" gives {./a, -x} and {./b}. Any further "--" is dropped too, so neither
    // program can be passed one.
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            which = 1;
        else
            programs[which].push_back(argv[i]);
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup-timer: no X display\n");
        return 1;
    }
    std::vector<double> times[2];
    std::vector<long> memory[2];
    for (int run = 0; run < runs; ++run) {
        // Alternating lets a slow change in the machine's load or caches touch both programs
        // alike.
        for (int p = 0; p < 2; ++p) {
            const Sample sample = measure(display, programs[p]);
            times[p].push_back(sample.startMs);
            memory[p].push_back(sample.residentKiB);
            std::printf("run %2d %-40s %8.1f ms %8ld KiB\n", run, programs[p][0], sample.startMs,
                        sample.residentKiB);
        }
    }
    const double timeA = median(times[0]), timeB = median(times[1]);
    const long memA = median(memory[0]), memB = median(memory[1]);
    std::printf("median A %s: %.1f ms, %ld KiB\n", programs[0][0], timeA, memA);
    std::printf("median B %s: %.1f ms, %ld KiB\n", programs[1][0], timeB, memB);
    // Above 1, B is slower or larger. The cast keeps the fraction: 150000 / 100000 KiB is 1.50,
    // where whole numbers would give 1.
    std::printf("ratio B/A: time %.2fx, memory %.2fx\n", timeB / timeA, double(memB) / memA);
    XCloseDisplay(display);
    return 0;
}
