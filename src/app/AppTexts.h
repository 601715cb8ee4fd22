#pragma once

#include <QLatin1StringView>

namespace quellmoor::app {

// Every text of the program's own start: the command line, its names, its modules.

// What the command line says about itself and about what it refuses.
namespace CommandLineTexts {
inline constexpr QLatin1StringView Description{
    "Sets the computer's clock from an Internet time server (Daytime, TCP port 13). Without "
    "options it opens its window."};
inline constexpr QLatin1StringView HelpDescription{"Displays help on commandline options."};
inline constexpr QLatin1StringView SyncDescription{
    "Sync once without a window and print the outcome."};
inline constexpr QLatin1StringView DryRunDescription{
    "Ask the server and show the difference, but never set the clock."};
inline constexpr QLatin1StringView PreciseDescription{
    "With --sync: several queries to one server, at least 4 s apart (up to about 30 s), that "
    "find the offset to within milliseconds; the clock is set once."};
inline constexpr QLatin1StringView PreciseWithoutSync{"--precise goes with --sync"};
inline constexpr QLatin1StringView ServerDescription{
    "Use this server instead of the built-in ones (repeatable; port 13 unless given)."};
inline constexpr QLatin1StringView ServerValueName{"host[:port]"};
inline constexpr QLatin1StringView HistoryDescription{
    "Print the summary of the clock's history and its drift, then end (1: no history)."};
inline constexpr QLatin1StringView HistoryAlone{
    "--history takes none of --sync, --dry-run and --server"};
// Before the summary that --history prints: where the history is.
inline constexpr QLatin1StringView HistoryFile{"History: %1"};

// After the options in --help: what the exit status says.
inline constexpr QLatin1StringView ExitStatuses{
    "\nExit status:\n"
    "  0   the clock was set or already agreed (with --dry-run: the time was read)\n"
    "  1   no usable time came (timeout, failed connection, invalid reply, a server clock\n"
    "      that stepped during --precise); the clock is as it was\n"
    "  2   the clock was not set: the system refused, or another error stopped the sync\n"
    "  64  the command line is wrong\n"
    "  69  there is no display to show the window on, or Qt lacks the platform plugin for it\n"
    "  70  the window part of the program is missing or damaged\n"
    "      (the package quellmoor brings it; quellmoor-cli alone has no window)\n"
    "  74  standard output could not be written (the line goes to standard error)\n"
    "A log that cannot be written is said on standard error; it does not change the status.\n"
    "With --history: 0 the summary was printed, 1 there is no history (the reason goes to\n"
    "standard error), 74 as above.\n"};

inline constexpr QLatin1StringView UsagePrefix{"Usage: "};
inline constexpr QLatin1StringView TryHelp{"Try '--help' for the options."};
inline constexpr QLatin1StringView UnexpectedArgument{"Unexpected argument: %1"};
// The server's text as given, then why it is not a server address.
inline constexpr QLatin1StringView NotAServer{"Not a server address: '%1': %2"};

inline constexpr QLatin1StringView EmptyHost{"the host is empty"};
inline constexpr QLatin1StringView ControlCharacter{
    "it holds a control character or bytes that are not UTF-8"};
inline constexpr QLatin1StringView BadPort{"the port must be a number from 1 to 65535"};
inline constexpr QLatin1StringView BareIpv6{"an IPv6 address goes in brackets, as in [::1]:13"};
inline constexpr QLatin1StringView BadIpv6{"not an IPv6 address in brackets"};
inline constexpr QLatin1StringView NameTooLong{"a host name has at most 253 characters"};
inline constexpr QLatin1StringView LabelTooLong{
    "each dot-separated part of a host name has at most 63 characters"};
inline constexpr QLatin1StringView BadName{
    "a host name is letters, digits and hyphens in parts separated by dots, no part starting "
    "or ending with a hyphen"};

// The window was wanted, but no display is named to show it on.
inline constexpr QLatin1StringView NoDisplayNamed{
    "No display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset). Use --sync to "
    "sync once without a window."};
// Displays are named, but none of them answers: the variables that named them.
inline constexpr QLatin1StringView NoDisplayReached{
    "No display to show the window on: none can be reached (%1). Use --sync to sync once "
    "without a window."};
// QT_QPA_PLATFORM names no plugin that Qt has: the variable, then the plugins Qt has.
inline constexpr QLatin1StringView NoPluginNamed{
    "No window can be shown: Qt has none of the platform plugins that %1 names (it has: %2). "
    "Use --sync to sync once without a window."};
// A display answers, but Qt lacks the plugin that shows a window there: %1 that plugin.
inline constexpr QLatin1StringView NoPluginForDisplay{
    "No window can be shown: Qt has no %1 platform plugin for the display that answers (it "
    "has: %2). Use --sync to sync once without a window."};
inline constexpr QLatin1StringView NoPluginsInstalled{"none"};
inline constexpr QLatin1StringView VariableValue{"%1=%2"};
inline constexpr QLatin1StringView VariableUnset{"%1 unset"};
inline constexpr QLatin1StringView VariableSeparator{", "};

// Standard output could not take the text: the reason, then the text itself.
inline constexpr QLatin1StringView OutputFailed{"Cannot write to standard output (%1): %2"};
} // namespace CommandLineTexts

namespace ApplicationTexts {
// The application's title: the caption of every message box that brings none of its own.
inline constexpr QLatin1StringView Title{"Quellmoor"};
inline constexpr QLatin1StringView ExecutableName{"quellmoor"};
} // namespace ApplicationTexts

// What the program says when one of its private modules cannot be loaded; %1 is the loader's
// reason.
namespace ModuleTexts {
inline constexpr QLatin1StringView ClockPartMissing{"The part of Quellmoor that sets the clock "
                                                    "cannot be loaded (%1). Reinstall Quellmoor."};
// The loader's own reason where the module's file is not there at all; %1 is its path.
inline constexpr QLatin1StringView FileMissing{"%1 is missing"};
inline constexpr QLatin1StringView WindowMissing{"The window cannot be shown: %1. Use --sync to "
                                                 "sync once without a window."};
// The window's module is not there at all: the package that brings it is not installed.
inline constexpr QLatin1StringView WindowNotInstalled{
    "The window is not installed (%1): it comes in the package quellmoor. Use --sync to sync "
    "once without a window."};
} // namespace ModuleTexts

} // namespace quellmoor::app
