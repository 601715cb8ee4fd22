// How close Quellmoor comes to the floor, in one table from one run:
//  - the floor: a plain-socket client against a plain-socket Daytime server (another process);
//  - one whole sync in-process (query only, log written) against that floor, round by round;
//  - `quellmoor --sync --dry-run` as a whole process against `nc` on the same server;
//  - start-up to the first shown window and peak memory against a bare Qt Widgets window, on
//    a private Xvfb;
//  - the idle cost (wake-ups and CPU per minute) of the shown window against the bare one,
//    and of the program with its window in an X11 system tray (openbox and trayer).
// Wall times are medians of interleaved rounds; where valgrind is installed, callgrind's
// instruction counts stand beside them, as they do not depend on the machine's load.
//
// Usage: bench_speed [--rounds N] [--process-runs N] [--window-starts N] [--idle-seconds S]

#include "PlainDaytime.h"
#include "SyncRounds.h"

#include "app/CommandLineSync.h"
#include "app/ConsoleMessageBox.h"
#include "app/PlatformServices.h"
#include "log/SyncLog.h"
#include "sync/ClockSync.h"
#include "view/DisplayFields.h"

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

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
        : services(true), log(services.clock, services.locale, services.logFiles),
          sync({services.connection, services.clock, *services.clockSetter, services.deadlineTimer,
                services.random, services.timeZone, services.locale, messages, display, log}) {
        log.LogPath = logFolder + QStringLiteral("/log.dat");
    }

    PlatformServices services;
    ConsoleMessageBox messages;
    MemoryDisplayFields display;
    SyncLog log;
    ClockSync sync;
};

// Named so that callgrind can count what happens inside them and nothing else.
[[gnu::noinline]] int measuredSyncRounds(InProcessSync& run, int rounds) {
    int failures = 0;
    for (int i = 0; i < rounds; ++i)
        failures += runOneSync(run.sync) == SyncOutcome::Queried ? 0 : 1;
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
        result.failures += runOneSync(run.sync) == SyncOutcome::Queried ? 0 : 1;
        logged.push_back(microsecondsSince(start));

        run.log.LogEnabled = false;
        start = Clock::now();
        result.failures += runOneSync(run.sync) == SyncOutcome::Queried ? 0 : 1;
        unlogged.push_back(microsecondsSince(start));
    }
    run.log.LogEnabled = true;
    result.floorUs = median(floor);
    result.bareQtUs = median(bareQt);
    result.syncUs = median(logged);
    result.unloggedSyncUs = median(unlogged);
    return result;
}

// ---- whole processes -----------------------------------------------------------------------

struct ProcessTimes {
    double oursUs = 0;
    double ncUs = 0;
    double qtCoreUs = 0;
    double qtClientUs = 0;
    int failures = 0;
};

// The program, nc and the two bare Qt processes take turns, run after run.
ProcessTimes timeProcesses(const std::string& quellmoor, const std::string& nc,
                           const Environment& env, std::uint16_t port, int runs) {
    const std::string server = "127.0.0.1:" + std::to_string(port);
    const std::vector<std::vector<std::string>> commands{
        {quellmoor, "--sync", "--dry-run", "--server", server},
        {nc, "-d", "127.0.0.1", std::to_string(port)},
        {QUELLMOOR_BENCH_BARE_CLIENT},
        {QUELLMOOR_BENCH_BARE_CLIENT, std::to_string(port)},
    };
    std::vector<std::vector<double>> times(commands.size());
    ProcessTimes result;
    for (int i = 0; i < runs; ++i) {
        for (size_t c = 0; c < commands.size(); ++c) {
            const auto start = Clock::now();
            result.failures += waitFor(spawn(commands[c], env).pid).exitedWith(0) ? 0 : 1;
            times[c].push_back(microsecondsSince(start));
        }
    }
    result.oursUs = median(times[0]);
    result.ncUs = median(times[1]);
    result.qtCoreUs = median(times[2]);
    result.qtClientUs = median(times[3]);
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

struct WindowStart {
    double toShownUs = 0;
    double peakRssKiB = 0;
    int failures = 0;
};

// Start, the window mapped, half a second to paint and settle, then the end: maxrss is the
// peak of a start-up that has shown its window.
WindowStart timeWindowStarts(PrivateXServer& x, const std::vector<std::string>& argv,
                             const Environment& env, int starts) {
    std::vector<double> shown, rss;
    WindowStart result;
    for (int i = 0; i < starts; ++i) {
        const auto start = Clock::now();
        const pid_t pid = spawn(argv, env).pid;
        const bool mapped = pid > 0 && x.waitForMappedWindow(10000);
        if (mapped)
            shown.push_back(microsecondsSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (pid > 0)
            kill(pid, SIGTERM);
        const Finished done = pid > 0 ? waitFor(pid) : Finished{};
        if (!mapped) {
            ++result.failures;
            continue;
        }
        rss.push_back(double(done.usage.ru_maxrss));
    }
    result.toShownUs = median(shown);
    result.peakRssKiB = median(rss);
    return result;
}

struct IdleSample {
    double cpuNs = 0;
    double wakeUps = 0;
};

// Summed over every thread of the process: time on a CPU (schedstat) and voluntary sleeps,
// each of which ends in a wake-up.
IdleSample sampleProcess(pid_t pid) {
    IdleSample sample;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            sample.cpuNs += schedstat.readAll().split(' ').value(0).toDouble();
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                sample.wakeUps += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        }
    }
    return sample;
}

struct IdleCost {
    double wakeUpsPerMinute = 0;
    double cpuMsPerMinute = 0;
    bool measured = false;
};

// Both windows shown at once on the same X server, each left alone for `seconds`.
std::pair<IdleCost, IdleCost> measureIdle(PrivateXServer& x, const std::vector<std::string>& ours,
                                          const std::vector<std::string>& bare,
                                          const Environment& env, int seconds) {
    const pid_t oursPid = spawn(ours, env).pid;
    const bool oursShown = x.waitForMappedWindow(10000);
    const pid_t barePid = spawn(bare, env).pid;
    const bool bareShown = x.waitForMappedWindow(10000);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const IdleSample oursBefore = sampleProcess(oursPid);
    const IdleSample bareBefore = sampleProcess(barePid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const IdleSample oursAfter = sampleProcess(oursPid);
    const IdleSample bareAfter = sampleProcess(barePid);
    const double perMinute = 60.0 / seconds;
    auto cost = [&](const IdleSample& before, const IdleSample& after, bool shown) {
        return IdleCost{(after.wakeUps - before.wakeUps) * perMinute,
                        (after.cpuNs - before.cpuNs) / 1e6 * perMinute, shown};
    };
    for (pid_t pid : {oursPid, barePid}) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitFor(pid);
        }
    }
    return {cost(oursBefore, oursAfter, oursShown), cost(bareBefore, bareAfter, bareShown)};
}

// ---- the window in the tray -----------------------------------------------------------------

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

// A desktop of its own on the X server: openbox to minimise windows, trayer as the X11
// system tray that the program embeds its icon into.
struct TrayDesktop {
    bool start(const Environment& env, const QString& scratch) {
        const std::string openbox = findInPath("openbox");
        const std::string trayer = findInPath("trayer");
        QFile stock(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        QFile config(scratch + QStringLiteral("/rc.xml"));
        if (openbox.empty() || trayer.empty() || findInPath("xdotool").empty() ||
            findInPath("xwininfo").empty() || findInPath("xprop").empty() ||
            !stock.open(QIODevice::ReadOnly) || !config.open(QIODevice::WriteOnly))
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
        pids.push_back(spawn({trayer, "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "32", "--SetDockType", "true"},
                             env)
                           .pid);
        return waitUntil([&] { return !(panel = findWindow("^panel$", env)).empty(); }, 10000);
    }
    ~TrayDesktop() {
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

// The program started, its window minimised into the tray, then left alone for `seconds`.
IdleCost measureIdleInTray(const std::vector<std::string>& ours, const Environment& env,
                           const QString& scratch, int seconds) {
    TrayDesktop desktop;
    if (!desktop.start(env, scratch)) {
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
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const IdleSample before = sampleProcess(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const IdleSample after = sampleProcess(pid);
        const double perMinute = 60.0 / seconds;
        // Still there at the end: an icon lost meanwhile would make the figures meaningless.
        cost = {(after.wakeUps - before.wakeUps) * perMinute,
                (after.cpuNs - before.cpuNs) / 1e6 * perMinute, desktop.holdsOneIcon(env)};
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
    std::printf("%-52s %14s %14s %8s %7s %s\n", "measure", "Quellmoor", "reference", "ratio",
                "goal", "");
    for (const Row& row : rows) {
        std::string ratio = row.ratio > 0 ? format("%.2fx", row.ratio) : "";
        std::string goal = row.goal > 0 ? format("%.1fx", row.goal) : "";
        const char* verdict = row.goal <= 0 || row.ratio <= 0 ? ""
                              : row.ratio <= row.goal         ? "met"
                                                              : "NOT MET";
        std::printf("%-52s %14s %14s %8s %7s %s\n", row.what.c_str(), row.ours.c_str(),
                    row.reference.c_str(), ratio.c_str(), goal.c_str(), verdict);
    }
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
    run.sync.setServers({{QStringLiteral("127.0.0.1"), port}});
    // The first sync pays for what is done once per process.
    if (runOneSync(run.sync) != SyncOutcome::Queried)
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
    const int idleSeconds = option(args, QStringLiteral("--idle-seconds"), 30);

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
    int failures = 0;

    InProcessSync inProcess(scratch.path());
    inProcess.sync.setServers({{QStringLiteral("127.0.0.1"), server.port}});
    runOneSync(inProcess.sync);
    const RoundTimes round = timeRounds(inProcess, server.port, rounds);
    failures += round.failures;
    rows.push_back({"floor: plain client, plain server (us/round)", format("%.1f", round.floorUs),
                    format("%.1f", round.floorUs), 1.0, 0});
    rows.push_back({"one sync in-process, log written (us)", format("%.1f", round.syncUs),
                    format("%.1f", round.floorUs), round.syncUs / round.floorUs, 1.5});
    rows.push_back({"  bound: bare QTcpSocket connect-read-close (us)",
                    format("%.1f", round.bareQtUs), format("%.1f", round.floorUs),
                    round.bareQtUs / round.floorUs, 0});
    rows.push_back({"one sync in-process, logging off (us)", format("%.1f", round.unloggedSyncUs),
                    format("%.1f", round.floorUs), round.unloggedSyncUs / round.floorUs, 0});

    const std::string nc = findInPath("nc");
    if (!nc.empty()) {
        const ProcessTimes process = timeProcesses(quellmoor, nc, env, server.port, processRuns);
        failures += process.failures;
        rows.push_back({"--sync --dry-run process vs nc (ms)", format("%.2f", process.oursUs / 1e3),
                        format("%.2f", process.ncUs / 1e3), process.oursUs / process.ncUs, 3.0});
        rows.push_back({"  bound: bare QCoreApplication start-end vs nc",
                        format("%.2f", process.qtCoreUs / 1e3), format("%.2f", process.ncUs / 1e3),
                        process.qtCoreUs / process.ncUs, 0});
        rows.push_back({"  bound: bare Qt client (QTcpSocket) vs nc",
                        format("%.2f", process.qtClientUs / 1e3),
                        format("%.2f", process.ncUs / 1e3), process.qtClientUs / process.ncUs, 0});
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
        const std::string server127 = "127.0.0.1:" + port;
        const auto ours = callgrindInstructions(
            valgrind, {quellmoor, "--sync", "--dry-run", "--server", server127}, {}, env,
            scratch.path());
        const auto theirs =
            callgrindInstructions(valgrind, {nc, "-d", "127.0.0.1", port}, {}, env, scratch.path());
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
        const WindowStart oursStart = timeWindowStarts(x, ours, windowEnv, windowStarts);
        const WindowStart bareStart = timeWindowStarts(x, bare, windowEnv, windowStarts);
        failures += oursStart.failures + bareStart.failures;
        rows.push_back({"start-up to first shown window vs bare Qt (ms)",
                        format("%.1f", oursStart.toShownUs / 1e3),
                        format("%.1f", bareStart.toShownUs / 1e3),
                        oursStart.toShownUs / bareStart.toShownUs, 0});
        rows.push_back({"peak memory (max RSS) vs bare Qt window (MiB)",
                        format("%.1f", oursStart.peakRssKiB / 1024),
                        format("%.1f", bareStart.peakRssKiB / 1024),
                        oursStart.peakRssKiB / bareStart.peakRssKiB, 0});
        const auto [oursIdle, bareIdle] = measureIdle(x, ours, bare, windowEnv, idleSeconds);
        rows.push_back({"idle, window shown: wake-ups per minute",
                        format("%.0f", oursIdle.wakeUpsPerMinute),
                        format("%.0f", bareIdle.wakeUpsPerMinute), 0, 0});
        rows.push_back({"idle, window shown: CPU ms per minute",
                        format("%.1f", oursIdle.cpuMsPerMinute),
                        format("%.1f", bareIdle.cpuMsPerMinute), 0, 0});
        failures += oursIdle.measured && bareIdle.measured ? 0 : 1;

        // On a server of its own, so that the window manager and the tray change nothing above.
        PrivateXServer trayX;
        IdleCost trayIdle;
        if (trayX.start()) {
            Environment trayEnv = windowEnv;
            trayEnv["DISPLAY"] = trayX.display;
            trayIdle = measureIdleInTray(ours, trayEnv, scratch.path(), idleSeconds);
        }
        rows.push_back({"idle, in the tray: wake-ups per minute",
                        format("%.0f", trayIdle.wakeUpsPerMinute), "", 0, 0});
        rows.push_back({"idle, in the tray: CPU ms per minute",
                        format("%.1f", trayIdle.cpuMsPerMinute), "", 0, 0});
        failures += trayIdle.measured ? 0 : 1;
    } else {
        rows.push_back({"window rows: no private Xvfb could be started", "", "", 0, 0});
    }

    std::printf("Quellmoor speed: medians of %d sync rounds, %d process runs, %d window starts; "
                "idle over %d s\n",
                rounds, processRuns, windowStarts, idleSeconds);
    printTable(rows);
    if (failures > 0)
        std::printf("failed rounds or runs: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
