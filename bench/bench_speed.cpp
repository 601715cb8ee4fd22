// How close Quellmoor comes to the floor, in one table from one run:
//  - the floor: a plain-socket client against a plain-socket Daytime server (another process);
//  - one whole sync in-process (query only, log written) against that floor, round by round;
//  - `quellmoor --sync --dry-run` as a whole process against `nc` on the same server, in time
//    and in peak memory, and beside a bare QCoreApplication that links Qt Core alone (as the
//    program did before its command line dropped Qt);
//  - start-up to the first shown window and peak memory against a bare Qt Widgets window
//    with one label (text starts fontconfig, as in any window with words), on a private Xvfb;
//  - the idle cost of the shown window against the bare one, both under openbox, and of the
//    program with its window in an X11 system tray (openbox and trayer): wake-ups a second,
//    by thread, from the threads' context switches, and CPU time a minute.
// Wall times are medians of interleaved rounds, and each ratio is the median of the
// round-by-round ratios of two sides that ran in turns; where valgrind is installed, callgrind's
// instruction counts stand beside them, as they do not depend on the machine's load.
//
// Usage: bench_speed [--rounds N] [--process-runs N] [--window-starts N] [--idle-seconds S]

#include "Medians.h"
#include "PlainDaytime.h"
#include "SyncRounds.h"

#include "app/CommandLineSync.h"
#include "app/ConsoleMessageBox.h"
#include "app/PlatformServices.h"
#include "log/SyncLog.h"
#include "platform/linux/PollEventLoop.h"
#include "sync/ClockSync.h"
#include "ui/DisplayFields.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quellmoor::platform;
using namespace quellmoor::log;
using namespace quellmoor::sync;
using namespace quellmoor::ui;
using namespace quellmoor::app;

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// ---- child processes ---------------------------------------------------------------------

using Environment = std::map<std::string, std::string>;

Environment currentEnvironment() {
    Environment env;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            env[std::string(*entry, size_t(equals - *entry))] = equals + 1;
    }
    return env;
}

struct Spawned {
    pid_t pid = -1;
    int stdoutFd = -1; // read end, when asked for
};

// Standard input is /dev/null unless stdinFd is given; standard output goes to a pipe when
// captureStdout, otherwise with standard error to stderrPath (/dev/null when empty).
Spawned spawn(const std::vector<std::string>& argv, const Environment& env, int stdinFd = -1,
              bool captureStdout = false, const std::string& stderrPath = {}, int extraFdAs3 = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : env)
        envStrings.push_back(key + '=' + value);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    int out[2] = {-1, -1};
    if (captureStdout && pipe2(out, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string errPath = stderrPath.empty() ? "/dev/null" : stderrPath;
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (extraFdAs3 >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFdAs3, 3);

    Spawned child;
    if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (out[1] >= 0)
        close(out[1]);
    child.stdoutFd = out[0];
    return child;
}

struct Finished {
    int status = -1;
    rusage usage{};
    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

Finished waitFor(pid_t pid) {
    Finished done;
    while (wait4(pid, &done.status, 0, &done.usage) < 0 && errno == EINTR) {
    }
    return done;
}

std::string readLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::string findInPath(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name)).toStdString();
}

std::string selfPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// The peak memory of a child, as bench_peak_rss measures it: a child started from here would
// be counted the bench's own memory, which is more than a small Qt process spends.
std::vector<std::string> measuringPeak(const std::vector<std::string>& argv,
                                       const std::string& output) {
    std::vector<std::string> wrapped{QUELLMOOR_BENCH_PEAK_RSS, output};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

double peakWritten(const std::string& output) {
    QFile file(QString::fromStdString(output));
    const double kib = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toDouble() : 0;
    file.remove();
    return kib;
}

// The plain server in a process of its own; it ends when its standard input is closed.
struct PlainServer {
    bool start(const std::string& path) {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return false;
        Spawned child = spawn({path}, currentEnvironment(), in[0], true);
        close(in[0]);
        stopFd = in[1];
        pid = child.pid;
        if (pid < 0)
            return false;
        port = std::uint16_t(std::atoi(readLine(child.stdoutFd).c_str()));
        close(child.stdoutFd);
        return port != 0;
    }
    ~PlainServer() {
        if (stopFd >= 0)
            close(stopFd);
        if (pid > 0)
            waitFor(pid);
    }
    pid_t pid = -1;
    int stopFd = -1;
    std::uint16_t port = 0;
};

// ---- the sync in-process -------------------------------------------------------------------

// The services exactly as `quellmoor --sync --dry-run` builds them.
struct InProcessSync {
    explicit InProcessSync(const QString& logFolder)
        : services(loop, true),
          log(services.clock, services.locale, services.logFiles, services.textEncoding),
          sync({services.connection, services.clock, *services.clockSetter, *services.deadlineTimer,
                services.random, zone, services.locale, messages, display, log}) {
        log.LogPath = (logFolder + QStringLiteral("/log.dat")).toStdString();
    }

    // The rounds wait in the command line's own loop, as the program does (SyncRounds.h).
    PollEventLoop loop;
    PlatformServices services;
    UnnamedTimeZone zone;
    ConsoleMessageBox messages;
    MemoryDisplayFields display;
    SyncLog log;
    ClockSync sync;
};

// Named so that callgrind can count what happens inside them and nothing else.
[[gnu::noinline]] int measuredSyncRounds(InProcessSync& run, int rounds) {
    int failures = 0;
    for (int i = 0; i < rounds; ++i)
        failures += runOneSync(run.sync, run.loop) == SyncOutcome::Queried ? 0 : 1;
    return failures;
}

[[gnu::noinline]] int measuredFloorRounds(std::uint16_t port, int rounds) {
    int failures = 0;
    for (int i = 0; i < rounds; ++i)
        failures += PlainDaytime::fetchOnce(port) >= 24 ? 0 : 1;
    return failures;
}

struct RoundTimes {
    double bareQtUs = 0;
    double floorUs = 0;
    double syncUs = 0;
    double unloggedSyncUs = 0;
    // Medians of the round-by-round ratios to the floor.
    double bareQtRatio = 0;
    double syncRatio = 0;
    double unloggedSyncRatio = 0;
    int failures = 0;
};

// Floor and sync rounds take turns, so that a change in the machine's load hits both alike.
RoundTimes timeRounds(InProcessSync& run, std::uint16_t port, int rounds) {
    std::vector<double> floor, logged, unlogged, bareQt;
    RoundTimes result;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        result.failures += bareQtRound(port) ? 0 : 1;
        bareQt.push_back(microsecondsSince(start));

        start = Clock::now();
        result.failures += PlainDaytime::fetchOnce(port) >= 24 ? 0 : 1;
        floor.push_back(microsecondsSince(start));

        run.log.LogEnabled = true;
        start = Clock::now();
        result.failures += runOneSync(run.sync, run.loop) == SyncOutcome::Queried ? 0 : 1;
        logged.push_back(microsecondsSince(start));

        run.log.LogEnabled = false;
        start = Clock::now();
        result.failures += runOneSync(run.sync, run.loop) == SyncOutcome::Queried ? 0 : 1;
        unlogged.push_back(microsecondsSince(start));
    }
    run.log.LogEnabled = true;
    result.floorUs = median(floor);
    result.bareQtUs = median(bareQt);
    result.syncUs = median(logged);
    result.unloggedSyncUs = median(unlogged);
    result.bareQtRatio = medianRatio(bareQt, floor);
    result.syncRatio = medianRatio(logged, floor);
    result.unloggedSyncRatio = medianRatio(unlogged, floor);
    return result;
}

// ---- whole processes -----------------------------------------------------------------------

struct ProcessTimes {
    // Medians of wall time (us) and of peak memory (KiB), one per command.
    std::vector<double> us;
    std::vector<double> rssKiB;
    // Per command, the median of its per-round ratio to the command at the same index.
    std::vector<std::vector<double>> ratioTo;
    std::vector<std::vector<double>> rssRatioTo;
    int failures = 0;
};

// The commands take turns, run after run; the first command's place in the turn moves on each
// run, so that none always runs right after the same other one.
ProcessTimes timeProcesses(const std::vector<std::vector<std::string>>& commands,
                           const Environment& env, int runs, const QString& scratch) {
    const size_t n = commands.size();
    std::vector<std::vector<double>> times(n, std::vector<double>(size_t(runs)));
    std::vector<std::vector<double>> rss(n, std::vector<double>(size_t(runs)));
    ProcessTimes result;
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < n; ++k) {
            const size_t c = (k + size_t(i)) % n;
            const auto start = Clock::now();
            const Finished done = waitFor(spawn(commands[c], env).pid);
            times[c][size_t(i)] = microsecondsSince(start);
            result.failures += done.exitedWith(0) ? 0 : 1;
        }
    }
    // Peak memory in runs of their own, as the program that measures it takes time too.
    const std::string peakFile = scratch.toStdString() + "/peak-rss";
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < n; ++k) {
            const size_t c = (k + size_t(i)) % n;
            const Finished done = waitFor(spawn(measuringPeak(commands[c], peakFile), env).pid);
            rss[c][size_t(i)] = peakWritten(peakFile);
            result.failures += done.exitedWith(0) ? 0 : 1;
        }
    }
    result.ratioTo.assign(n, std::vector<double>(n));
    result.rssRatioTo.assign(n, std::vector<double>(n));
    for (size_t a = 0; a < n; ++a) {
        result.us.push_back(median(times[a]));
        result.rssKiB.push_back(median(rss[a]));
        for (size_t b = 0; b < n; ++b) {
            result.ratioTo[a][b] = medianRatio(times[a], times[b]);
            result.rssRatioTo[a][b] = medianRatio(rss[a], rss[b]);
        }
    }
    return result;
}

// ---- callgrind -----------------------------------------------------------------------------

// The instructions callgrind collected while running argv, or nothing when it failed.
std::optional<double> callgrindInstructions(const std::string& valgrind,
                                            std::vector<std::string> argv,
                                            const std::string& toggleCollect,
                                            const Environment& env, const QString& scratch) {
    std::vector<std::string> command{valgrind, "--tool=callgrind",
                                     "--callgrind-out-file=" + scratch.toStdString() + "/cg.out"};
    if (!toggleCollect.empty()) {
        command.push_back("--collect-atstart=no");
        command.push_back("--toggle-collect=" + toggleCollect);
    }
    command.insert(command.end(), argv.begin(), argv.end());
    const std::string log = scratch.toStdString() + "/cg.log";
    const Finished done = waitFor(spawn(command, env, -1, false, log).pid);
    QFile file(QString::fromStdString(log));
    if (!WIFEXITED(done.status) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpression collected(QStringLiteral("Collected : (\\d+)"));
    const QRegularExpressionMatch match = collected.match(QString::fromLocal8Bit(file.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

// ---- windows on a private X server ---------------------------------------------------------

struct PrivateXServer {
    bool start() {
        const std::string xvfb = findInPath("Xvfb");
        int fds[2];
        if (xvfb.empty() || pipe(fds) != 0)
            return false;
        pid = spawn({xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                    currentEnvironment(), -1, false, {}, fds[1])
                  .pid;
        close(fds[1]);
        const std::string number = readLine(fds[0]);
        close(fds[0]);
        if (pid < 0 || number.empty())
            return false;
        display = ":" + number;
        connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        // Every window mapped on the screen reports to us.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        return true;
    }
    ~PrivateXServer() {
        if (connection)
            xcb_disconnect(connection);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitFor(pid);
        }
    }

    // Waits for the next top-level window to be mapped; false after timeoutMs.
    bool waitForMappedWindow(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const bool mapped =
                    (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped)
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection))
                return false;
            pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&watched, 1, int(left.count()));
        }
    }

    pid_t pid = -1;
    std::string display;
    xcb_connection_t* connection = nullptr;
};

struct WindowStarts {
    double oursShownUs = 0;
    double bareShownUs = 0;
    double oursRssKiB = 0;
    double bareRssKiB = 0;
    double shownRatio = 0;
    double rssRatio = 0;
    int failures = 0;
};

// One start: the window mapped, half a second to paint and settle, then the end; the time to
// the mapped window and the peak memory of a start-up that has shown its window. With a
// peakFile the start goes through bench_peak_rss, which measures the peak, and its time is not
// to be used.
std::optional<std::pair<double, double>> startWindow(PrivateXServer& x,
                                                     const std::vector<std::string>& argv,
                                                     const Environment& env,
                                                     const std::string& peakFile = {}) {
    const auto start = Clock::now();
    const pid_t pid = spawn(peakFile.empty() ? argv : measuringPeak(argv, peakFile), env).pid;
    const bool mapped = pid > 0 && x.waitForMappedWindow(10000);
    const double shownUs = microsecondsSince(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (pid > 0)
        kill(pid, SIGTERM);
    const Finished done = pid > 0 ? waitFor(pid) : Finished{};
    if (!mapped || (!peakFile.empty() && !WIFEXITED(done.status)))
        return std::nullopt;
    return std::pair{shownUs, peakFile.empty() ? 0.0 : peakWritten(peakFile)};
}

// The program and the bare window start in turns, which of them goes first alternating.
// Then as many starts again for the peak memory.
WindowStarts timeWindowStarts(PrivateXServer& x, const std::vector<std::string>& ours,
                              const std::vector<std::string>& bare, const Environment& env,
                              int starts, const QString& scratch) {
    std::vector<double> oursShown, bareShown, oursRss, bareRss;
    WindowStarts result;
    for (int i = 0; i < starts; ++i) {
        std::optional<std::pair<double, double>> o, b;
        if (i % 2 == 0) {
            o = startWindow(x, ours, env);
            b = startWindow(x, bare, env);
        } else {
            b = startWindow(x, bare, env);
            o = startWindow(x, ours, env);
        }
        if (!o || !b) {
            ++result.failures;
            continue;
        }
        oursShown.push_back(o->first);
        bareShown.push_back(b->first);
    }
    const std::string peakFile = scratch.toStdString() + "/peak-rss";
    for (int i = 0; i < starts; ++i) {
        std::optional<std::pair<double, double>> o, b;
        if (i % 2 == 0) {
            o = startWindow(x, ours, env, peakFile);
            b = startWindow(x, bare, env, peakFile);
        } else {
            b = startWindow(x, bare, env, peakFile);
            o = startWindow(x, ours, env, peakFile);
        }
        if (!o || !b) {
            ++result.failures;
            continue;
        }
        oursRss.push_back(o->second);
        bareRss.push_back(b->second);
    }
    result.oursShownUs = median(oursShown);
    result.bareShownUs = median(bareShown);
    result.oursRssKiB = median(oursRss);
    result.bareRssKiB = median(bareRss);
    result.shownRatio = medianRatio(oursShown, bareShown);
    result.rssRatio = medianRatio(oursRss, bareRss);
    return result;
}

// ---- idle windows ---------------------------------------------------------------------------

// What one thread has spent so far: time on a CPU (schedstat) and context switches, voluntary
// (it slept, and whatever woke it cost a wake-up) and involuntary (the CPU was taken from it
// while it ran; few on an idle machine, more under load).
struct ThreadCounters {
    double cpuNs = 0;
    double voluntary = 0;
    double involuntary = 0;
};

// Threads by name: "main" for the one the process started with, the others by the name they
// gave themselves (Qt's X event thread is QXcbEventQueue); threads of one name are summed.
using ThreadsByName = std::map<std::string, ThreadCounters>;

double statusField(const QByteArray& status, const QByteArray& field) {
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toDouble();
    }
    return 0;
}

ThreadsByName sampleThreads(pid_t pid) {
    ThreadsByName threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        QFile comm(tasks + u'/' + task + QStringLiteral("/comm"));
        if (!schedstat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly) ||
            !comm.open(QIODevice::ReadOnly))
            continue;
        const std::string name =
            task.toInt() == pid ? std::string("main") : comm.readAll().trimmed().toStdString();
        const QByteArray counters = status.readAll();
        ThreadCounters& thread = threads[name];
        thread.cpuNs += schedstat.readAll().split(' ').value(0).toDouble();
        thread.voluntary += statusField(counters, "voluntary_ctxt_switches");
        thread.involuntary += statusField(counters, "nonvoluntary_ctxt_switches");
    }
    return threads;
}

// Per second of the time measured, by thread: a thread that started meanwhile counts from 0.
struct IdleCost {
    ThreadsByName perSecond;
    bool measured = false;

    double wakeUps(const std::string& thread) const {
        const auto found = perSecond.find(thread);
        return found == perSecond.end() ? 0 : found->second.voluntary + found->second.involuntary;
    }
    double allWakeUps() const {
        double sum = 0;
        for (const auto& [name, thread] : perSecond)
            sum += thread.voluntary + thread.involuntary;
        return sum;
    }
    double cpuMsPerMinute() const {
        double sum = 0;
        for (const auto& [name, thread] : perSecond)
            sum += thread.cpuNs;
        return sum / 1e6 * 60;
    }
};

IdleCost idleCost(const ThreadsByName& before, const ThreadsByName& after, int seconds,
                  bool measured) {
    IdleCost cost;
    cost.measured = measured;
    for (const auto& [name, now] : after) {
        const auto then = before.find(name);
        const ThreadCounters start = then == before.end() ? ThreadCounters{} : then->second;
        cost.perSecond[name] = {(now.cpuNs - start.cpuNs) / seconds,
                                (now.voluntary - start.voluntary) / seconds,
                                (now.involuntary - start.involuntary) / seconds};
    }
    return cost;
}

// Runs a tool to its end; its standard output, or nothing when it failed.
std::optional<std::string> runTool(std::vector<std::string> argv, const Environment& env) {
    argv[0] = findInPath(argv[0].c_str());
    const Spawned child = spawn(argv, env, -1, true);
    if (child.pid < 0)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(child.stdoutFd, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(child.stdoutFd);
    if (!waitFor(child.pid).exitedWith(0))
        return std::nullopt;
    return output;
}

bool toolSays(const std::vector<std::string>& argv, const Environment& env,
              const std::string& needle) {
    const auto output = runTool(argv, env);
    return output && output->find(needle) != std::string::npos;
}

template <typename Condition> bool waitUntil(Condition condition, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The first line of `xdotool search --name PATTERN`, empty when no window matches yet.
std::string findWindow(const std::string& pattern, const Environment& env) {
    const auto found = runTool({"xdotool", "search", "--name", pattern}, env);
    return found ? found->substr(0, found->find('\n')) : std::string();
}

// A desktop of its own on the X server: openbox, as a user's windows have a window manager
// (and to minimise them), and with a tray, trayer as the X11 system tray that the program
// embeds its icon into.
struct Desktop {
    enum class Tray { Without, With };

    bool start(const Environment& env, const QString& scratch, Tray tray) {
        const std::string openbox = findInPath("openbox");
        const std::string trayer = findInPath("trayer");
        QFile stock(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QFile config(scratch + QStringLiteral("/rc.xml"));
        if (openbox.empty() || (tray == Tray::With && trayer.empty()) ||
            findInPath("xdotool").empty() || findInPath("xwininfo").empty() ||
            findInPath("xprop").empty() || !stock.open(QIODevice::ReadOnly) ||
            !config.open(QIODevice::WriteOnly))
            return false;
        // Debian's menu file is generated elsewhere; without it openbox starts at once.
        for (const QByteArray& line : stock.readAll().split('\n')) {
            if (!line.contains("debian-menu"))
                config.write(line + '\n');
        }
        config.close();
        pids.push_back(spawn({openbox, "--config-file", config.fileName().toStdString()}, env).pid);
        if (!waitUntil(
                [&] {
                    return toolSays({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env,
                                    "window id");
                },
                10000))
            return false;
        if (tray == Tray::Without)
            return true;
        pids.push_back(spawn({trayer, "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "32", "--SetDockType", "true"},
                             env)
                           .pid);
        return waitUntil([&] { return !(panel = findWindow("^panel$", env)).empty(); }, 10000);
    }
    ~Desktop() {
        for (auto pid = pids.rbegin(); pid != pids.rend(); ++pid) {
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitFor(*pid);
            }
        }
    }

    // The program's icon is the one window it embeds into the tray's panel.
    bool holdsOneIcon(const Environment& env) const {
        const auto tree = runTool({"xwininfo", "-id", panel, "-tree"}, env);
        if (!tree)
            return false;
        size_t icons = 0;
        // A line of the tree per window: `0x600010 "quellmoor": ("quellmoor" "quellmoor") ...`.
        for (size_t at = 0; (at = tree->find("\"quellmoor\": (", at)) != std::string::npos; ++at)
            ++icons;
        return icons == 1;
    }

    std::vector<pid_t> pids;
    std::string panel;
};

// Both windows shown at once on a desktop of their own (openbox), each left alone for
// `seconds`.
std::pair<IdleCost, IdleCost> measureIdle(const std::vector<std::string>& ours,
                                          const std::vector<std::string>& bare,
                                          const Environment& env, const QString& scratch,
                                          int seconds) {
    PrivateXServer x;
    Desktop desktop;
    Environment desktopEnv = env;
    const bool started = x.start();
    desktopEnv["DISPLAY"] = x.display;
    if (!started || !desktop.start(desktopEnv, scratch, Desktop::Tray::Without)) {
        std::fprintf(stderr, "the desktop for the shown windows (Xvfb, openbox) did not start\n");
        return {};
    }
    const auto shown = [&](const char* pattern) {
        return waitUntil(
            [&] {
                const std::string window = findWindow(pattern, desktopEnv);
                return !window.empty() &&
                       toolSays({"xwininfo", "-id", window}, desktopEnv, "IsViewable");
            },
            10000);
    };
    const pid_t oursPid = spawn(ours, desktopEnv).pid;
    const bool oursShown = oursPid > 0 && shown("^Quellmoor v3");
    const pid_t barePid = spawn(bare, desktopEnv).pid;
    const bool bareShown = barePid > 0 && shown("^bare$");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const ThreadsByName oursBefore = sampleThreads(oursPid);
    const ThreadsByName bareBefore = sampleThreads(barePid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const ThreadsByName oursAfter = sampleThreads(oursPid);
    const ThreadsByName bareAfter = sampleThreads(barePid);
    for (pid_t pid : {oursPid, barePid}) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitFor(pid);
        }
    }
    return {idleCost(oursBefore, oursAfter, seconds, oursShown),
            idleCost(bareBefore, bareAfter, seconds, bareShown)};
}

// The program started, its window minimised into the tray, then left alone for `seconds`.
IdleCost measureIdleInTray(const std::vector<std::string>& ours, const Environment& env,
                           const QString& scratch, int seconds) {
    Desktop desktop;
    if (!desktop.start(env, scratch, Desktop::Tray::With)) {
        std::fprintf(stderr, "the tray desktop (openbox, trayer, xdotool) did not start\n");
        return {};
    }
    const pid_t pid = spawn(ours, env).pid;
    std::string window;
    auto windowIs = [&](const char* state) {
        return waitUntil([&] { return toolSays({"xwininfo", "-id", window}, env, state); }, 10000);
    };
    const bool inTray =
        pid > 0 &&
        waitUntil([&] { return !(window = findWindow("^Quellmoor v3", env)).empty(); }, 10000) &&
        windowIs("IsViewable") && runTool({"xdotool", "windowminimize", "--sync", window}, env) &&
        windowIs("IsUnMapped") && waitUntil([&] { return desktop.holdsOneIcon(env); }, 10000);
    IdleCost cost;
    if (inTray) {
        // Qt's tray icon still asks the server about its window for about three seconds after
        // the window has gone into the tray.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const ThreadsByName before = sampleThreads(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const ThreadsByName after = sampleThreads(pid);
        // Still there at the end: an icon lost meanwhile would make the figures meaningless.
        cost = idleCost(before, after, seconds, desktop.holdsOneIcon(env));
    } else {
        std::fprintf(stderr, "the window did not go into the tray\n");
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitFor(pid);
    }
    return cost;
}

// ---- the table -----------------------------------------------------------------------------

struct Row {
    std::string what;
    std::string ours;
    std::string reference;
    double ratio = 0; // 0: no ratio
    double goal = 0;  // 0: no goal
};

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void printTable(const std::vector<Row>& rows) {
    std::printf("%-58s %10s %10s %7s %6s %s\n", "measure", "Quellmoor", "reference", "ratio",
                "goal", "");
    for (const Row& row : rows) {
        std::string ratio = row.ratio > 0 ? format("%.2fx", row.ratio) : "";
        std::string goal = row.goal > 0 ? format("%.2fx", row.goal) : "";
        const char* verdict = row.goal <= 0 || row.ratio <= 0 ? ""
                              : row.ratio <= row.goal         ? "met"
                                                              : "NOT MET";
        std::printf("%-58s %10s %10s %7s %6s %s\n", row.what.c_str(), row.ours.c_str(),
                    row.reference.c_str(), ratio.c_str(), goal.c_str(), verdict);
    }
}

// The wake-ups of the whole process against the one a second that the running clock needs
// (goal: no more), then each thread's, beside the same thread of the reference where there is
// one; voluntary and involuntary apart in the details printed below the table.
void addIdleRows(std::vector<Row>& rows, std::vector<std::string>& details,
                 const std::string& where, const IdleCost& ours, const IdleCost* reference) {
    const double allWakeUps = ours.allWakeUps();
    // A ratio of 0 would read as none.
    rows.push_back({where + ": wake-ups/s, all threads, vs one a second",
                    format("%.2f", allWakeUps), "1.00", std::max(allWakeUps, 1e-6), 1.05});
    const std::string against = reference ? " (bare window+label)" : "";
    std::vector<std::string> names{"main"};
    for (const auto& [name, thread] : ours.perSecond) {
        if (name != "main")
            names.push_back(name);
    }
    for (const std::string& name : names) {
        const ThreadCounters thread =
            ours.perSecond.count(name) ? ours.perSecond.at(name) : ThreadCounters{};
        const bool referenceHasIt = reference && reference->perSecond.count(name) > 0;
        rows.push_back({"  " + name + " thread: wake-ups/s" + against,
                        format("%.2f", ours.wakeUps(name)),
                        referenceHasIt ? format("%.2f", reference->wakeUps(name)) : "", 0, 0});
        details.push_back(where + ", " + name + " thread: " + format("%.2f", thread.voluntary) +
                          " voluntary + " + format("%.2f", thread.involuntary) +
                          " involuntary switches a second");
    }
    rows.push_back({where + ": CPU ms per minute" + against, format("%.1f", ours.cpuMsPerMinute()),
                    reference ? format("%.1f", reference->cpuMsPerMinute()) : "", 0, 0});
}

int option(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? std::max(1, args.at(at + 1).toInt()) : fallback;
}

// Run under callgrind by the main run: `--count-syncs PORT ROUNDS` or `--count-floor ...`.
int countedRounds(const QStringList& args) {
    const auto port = std::uint16_t(args.value(2).toUInt());
    const int rounds = args.value(3).toInt();
    if (args.at(1) == QLatin1String("--count-floor"))
        return measuredFloorRounds(port, rounds);
    QTemporaryDir logFolder;
    InProcessSync run(logFolder.path());
    run.sync.setServers({{"127.0.0.1", port}});
    // The first sync pays for what is done once per process.
    if (runOneSync(run.sync, run.loop) != SyncOutcome::Queried)
        return 1;
    return measuredSyncRounds(run, rounds);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && (args.at(1) == QLatin1String("--count-syncs") ||
                             args.at(1) == QLatin1String("--count-floor")))
        return countedRounds(args) == 0 ? 0 : 1;
    const int rounds = option(args, QStringLiteral("--rounds"), 500);
    const int processRuns = option(args, QStringLiteral("--process-runs"), 200);
    const int windowStarts = option(args, QStringLiteral("--window-starts"), 10);
    const int idleSeconds = option(args, QStringLiteral("--idle-seconds"), 60);

    QTemporaryDir scratch;
    PlainServer server;
    if (!scratch.isValid() || !server.start(QUELLMOOR_BENCH_PLAIN_SERVER)) {
        std::fprintf(stderr, "cannot start the plain server\n");
        return 2;
    }
    // The program runs from a copy of its own, laid out as installed, so that its log lands
    // in the scratch folder.
    QDir(scratch.path()).mkpath(QStringLiteral("bin"));
    QDir(scratch.path()).mkpath(QStringLiteral(QUELLMOOR_PRIVATE_LIBDIR));
    const QString copy = scratch.filePath(QStringLiteral("bin/quellmoor"));
    QFile::copy(QStringLiteral(QUELLMOOR_BENCH_PROGRAM), copy);
    QFile::copy(
        QStringLiteral(QUELLMOOR_BENCH_WINDOW_PART),
        scratch.filePath(QStringLiteral(QUELLMOOR_PRIVATE_LIBDIR "/") +
                         QFileInfo(QStringLiteral(QUELLMOOR_BENCH_WINDOW_PART)).fileName()));
    const std::string quellmoor = copy.toStdString();
    Environment env = currentEnvironment();
    for (const char* folder : {"home", "state", "run"}) {
        QDir(scratch.path()).mkdir(QString::fromLatin1(folder));
        QFile::setPermissions(scratch.filePath(QString::fromLatin1(folder)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
    }
    env["HOME"] = scratch.filePath(QStringLiteral("home")).toStdString();
    env["XDG_STATE_HOME"] = scratch.filePath(QStringLiteral("state")).toStdString();
    env["XDG_RUNTIME_DIR"] = scratch.filePath(QStringLiteral("run")).toStdString();
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=/nonexistent/quellmoor-bench-bus";
    env.erase("WAYLAND_DISPLAY");

    std::vector<Row> rows;
    std::vector<std::string> idleDetails;
    int failures = 0;

    InProcessSync inProcess(scratch.path());
    inProcess.sync.setServers({{"127.0.0.1", server.port}});
    runOneSync(inProcess.sync, inProcess.loop);
    const RoundTimes round = timeRounds(inProcess, server.port, rounds);
    failures += round.failures;
    rows.push_back({"floor: plain client, plain server (us/round)", format("%.1f", round.floorUs),
                    format("%.1f", round.floorUs), 1.0, 0});
    rows.push_back({"one sync in-process, log written (us)", format("%.1f", round.syncUs),
                    format("%.1f", round.floorUs), round.syncRatio, 1.2});
    rows.push_back({"  bound: bare QTcpSocket connect-read-close (us)",
                    format("%.1f", round.bareQtUs), format("%.1f", round.floorUs),
                    round.bareQtRatio, 0});
    rows.push_back({"one sync in-process, logging off (us)", format("%.1f", round.unloggedSyncUs),
                    format("%.1f", round.floorUs), round.unloggedSyncRatio, 0});

    const std::string nc = findInPath("nc");
    const std::string server127 = "127.0.0.1:" + std::to_string(server.port);
    if (!nc.empty()) {
        enum { Ours, Nc, BareCore, BareClient };
        const ProcessTimes process =
            timeProcesses({{quellmoor, "--sync", "--dry-run", "--server", server127},
                           {nc, "-d", "127.0.0.1", std::to_string(server.port)},
                           {QUELLMOOR_BENCH_BARE_CORE},
                           {QUELLMOOR_BENCH_BARE_CLIENT, std::to_string(server.port)}},
                          env, processRuns, scratch.path());
        failures += process.failures;
        const auto ms = [&](int c) { return format("%.2f", process.us[size_t(c)] / 1e3); };
        const auto mib = [&](int c) { return format("%.1f", process.rssKiB[size_t(c)] / 1024); };
        rows.push_back({"--sync --dry-run process vs nc (ms)", ms(Ours), ms(Nc),
                        process.ratioTo[Ours][Nc], 1.5});
        rows.push_back({"--sync --dry-run process vs bare Qt Core (ms)", ms(Ours), ms(BareCore),
                        process.ratioTo[Ours][BareCore], 0});
        rows.push_back({"  bound: bare QCoreApplication (Qt Core only) vs nc", ms(BareCore), ms(Nc),
                        process.ratioTo[BareCore][Nc], 0});
        rows.push_back({"  Qt Network client (QTcpSocket) process vs nc", ms(BareClient), ms(Nc),
                        process.ratioTo[BareClient][Nc], 0});
        rows.push_back({"--sync --dry-run peak RSS vs nc (MiB)", mib(Ours), mib(Nc),
                        process.rssRatioTo[Ours][Nc], 2.5});
        rows.push_back({"--sync --dry-run peak RSS vs bare Qt Core (MiB)", mib(Ours), mib(BareCore),
                        process.rssRatioTo[Ours][BareCore], 0});
    } else {
        rows.push_back({"--sync --dry-run process vs nc: nc not installed", "", "", 0, 0});
    }

    const std::string valgrind = findInPath("valgrind");
    if (!valgrind.empty()) {
        const std::string port = std::to_string(server.port);
        const int counted = 50;
        const auto syncs = callgrindInstructions(
            valgrind, {selfPath(), "--count-syncs", port, std::to_string(counted)},
            "*measuredSyncRounds*", env, scratch.path());
        const auto floor = callgrindInstructions(
            valgrind, {selfPath(), "--count-floor", port, std::to_string(counted)},
            "*measuredFloorRounds*", env, scratch.path());
        if (syncs && floor)
            // No ratio: the floor's work is nearly all in the kernel, which callgrind does
            // not see.
            rows.push_back({"instructions per sync, per floor round (k)",
                            format("%.1f", *syncs / counted / 1e3),
                            format("%.1f", *floor / counted / 1e3), 0, 0});
        const auto ours = callgrindInstructions(
            valgrind, {quellmoor, "--sync", "--dry-run", "--server", server127}, {}, env,
            scratch.path());
        const auto theirs =
            callgrindInstructions(valgrind, {nc, "-d", "127.0.0.1", port}, {}, env, scratch.path());
        const auto bareCore =
            callgrindInstructions(valgrind, {QUELLMOOR_BENCH_BARE_CORE}, {}, env, scratch.path());
        if (ours && bareCore)
            rows.push_back({"instructions, --sync --dry-run vs bare Qt Core (M)",
                            format("%.2f", *ours / 1e6), format("%.2f", *bareCore / 1e6),
                            *ours / *bareCore, 0});
        if (ours && theirs)
            rows.push_back({"instructions, --sync --dry-run process vs nc (M)",
                            format("%.2f", *ours / 1e6), format("%.2f", *theirs / 1e6),
                            *ours / *theirs, 0});
    } else {
        rows.push_back({"instruction counts: valgrind not installed", "", "", 0, 0});
    }

    PrivateXServer x;
    if (x.start()) {
        Environment windowEnv = env;
        windowEnv["DISPLAY"] = x.display;
        windowEnv["QT_QPA_PLATFORM"] = "xcb";
        const std::vector<std::string> ours{quellmoor, "--dry-run", "--server",
                                            "127.0.0.1:" + std::to_string(server.port)};
        const std::vector<std::string> bare{QUELLMOOR_BENCH_BARE_WINDOW};
        const WindowStarts starts =
            timeWindowStarts(x, ours, bare, windowEnv, windowStarts, scratch.path());
        failures += starts.failures;
        rows.push_back({"start-up to first shown window vs bare window+label (ms)",
                        format("%.1f", starts.oursShownUs / 1e3),
                        format("%.1f", starts.bareShownUs / 1e3), starts.shownRatio, 1.3});
        rows.push_back({"peak memory (max RSS) vs bare window+label (MiB)",
                        format("%.1f", starts.oursRssKiB / 1024),
                        format("%.1f", starts.bareRssKiB / 1024), starts.rssRatio, 1.2});
        // Each on a server and desktop of its own, so that the window manager and the tray
        // change nothing above.
        const auto [oursIdle, bareIdle] =
            measureIdle(ours, bare, windowEnv, scratch.path(), idleSeconds);
        addIdleRows(rows, idleDetails, "idle, window shown", oursIdle, &bareIdle);
        failures += oursIdle.measured && bareIdle.measured ? 0 : 1;

        PrivateXServer trayX;
        IdleCost trayIdle;
        if (trayX.start()) {
            Environment trayEnv = windowEnv;
            trayEnv["DISPLAY"] = trayX.display;
            trayIdle = measureIdleInTray(ours, trayEnv, scratch.path(), idleSeconds);
        }
        addIdleRows(rows, idleDetails, "idle, in the tray", trayIdle, nullptr);
        failures += trayIdle.measured ? 0 : 1;
    } else {
        rows.push_back({"window rows: no private Xvfb could be started", "", "", 0, 0});
    }

    std::printf("Quellmoor speed: medians of %d sync rounds, %d process runs, %d window starts; "
                "idle over %d s\n",
                rounds, processRuns, windowStarts, idleSeconds);
    printTable(rows);
    for (const std::string& line : idleDetails)
        std::printf("%s\n", line.c_str());
    if (failures > 0)
        std::printf("failed rounds or runs: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
