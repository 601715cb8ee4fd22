#pragma once

#include <string_view>

namespace quellmoor::app {

// Every text of the program's own start: the command line, its names, its modules.

// What the command line says about itself and about what it refuses.
namespace CommandLineTexts {
inline constexpr std::string_view Description{
    "Sets the computer's clock from an Internet time server (Daytime, TCP port 13). Without "
    "options it opens its window."};
inline constexpr std::string_view HelpDescription{"Displays help on commandline options."};
inline constexpr std::string_view VersionDescription{"Displays version information."};
inline constexpr std::string_view SyncDescription{
    "Sync once without a window and print the outcome."};
inline constexpr std::string_view DryRunDescription{
    "Ask the server and show the difference, but never set the clock."};
inline constexpr std::string_view PreciseDescription{
    "With --sync: several queries to one server, at least 4 s apart (up to about 30 s), that "
    "find the offset to within milliseconds; the clock is set once."};
inline constexpr std::string_view PreciseWithoutSync{"--precise goes with --sync"};
inline constexpr std::string_view ServerDescription{
    "Use this server instead of the built-in ones (repeatable; port 13 unless given)."};
inline constexpr std::string_view ServerValueName{"host[:port]"};
inline constexpr std::string_view HistoryDescription{
    "Print the summary of the clock's history and its drift, then end (1: no history)."};
inline constexpr std::string_view HistoryAlone{
    "--history takes none of --sync, --dry-run and --server"};
// Before the summary that --history prints: where the history is.
inline constexpr std::string_view HistoryFile{"History: %1"};

// After the options in --help: what the exit status says.
inline constexpr std::string_view ExitStatuses{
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

inline constexpr std::string_view UsagePrefix{"Usage: "};
inline constexpr std::string_view TryHelp{"Try '--help' for the options."};
inline constexpr std::string_view UnexpectedArgument{"Unexpected argument: %1"};
// What cannot be read as an option: its name, as given after the dashes.
inline constexpr std::string_view UnknownOption{"Unknown option '%1'."};
inline constexpr std::string_view UnknownOptions{"Unknown options: %1."};
// The option as given.
inline constexpr std::string_view MissingValue{"Missing value after '%1'."};
inline constexpr std::string_view UnexpectedValue{"Unexpected value after '%1'."};
// The server's text as given, then why it is not a server address.
inline constexpr std::string_view NotAServer{"Not a server address: '%1': %2"};

inline constexpr std::string_view EmptyHost{"the host is empty"};
inline constexpr std::string_view ControlCharacter{
    "it holds a control character or bytes that are not UTF-8"};
inline constexpr std::string_view BadPort{"the port must be a number from 1 to 65535"};
inline constexpr std::string_view BareIpv6{"an IPv6 address goes in brackets, as in [::1]:13"};
inline constexpr std::string_view BadIpv6{"not an IPv6 address in brackets"};
inline constexpr std::string_view NameTooLong{"a host name has at most 253 characters"};
inline constexpr std::string_view LabelTooLong{
    "each dot-separated part of a host name has at most 63 characters"};
inline constexpr std::string_view BadName{
    "a host name is letters, digits and hyphens in parts separated by dots, no part starting "
    "or ending with a hyphen"};

// The window was wanted, but no display is named to show it on.
inline constexpr std::string_view NoDisplayNamed{
    "No display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset). Use --sync to "
    "sync once without a window."};
// Displays are named, but none of them answers: the variables that named them.
inline constexpr std::string_view NoDisplayReached{
    "No display to show the window on: none can be reached (%1). Use --sync to sync once "
    "without a window."};
// QT_QPA_PLATFORM names no plugin that Qt has: the variable, then the plugins Qt has.
inline constexpr std::string_view NoPluginNamed{
    "No window can be shown: Qt has none of the platform plugins that %1 names (it has: %2). "
    "Use --sync to sync once without a window."};
// A display answers, but Qt lacks the plugin that shows a window there: %1 that plugin.
inline constexpr std::string_view NoPluginForDisplay{
    "No window can be shown: Qt has no %1 platform plugin for the display that answers (it "
    "has: %2). Use --sync to sync once without a window."};
inline constexpr std::string_view NoPluginsInstalled{"none"};
inline constexpr std::string_view VariableValue{"%1=%2"};
inline constexpr std::string_view VariableUnset{"%1 unset"};
inline constexpr std::string_view VariableSeparator{", "};

// Standard output could not take the text: the reason, then the text itself.
inline constexpr std::string_view OutputFailed{"Cannot write to standard output (%1): %2"};
} // namespace CommandLineTexts

namespace ApplicationTexts {
// The application's title: the caption of every message box that brings none of its own.
inline constexpr std::string_view Title{"Quellmoor"};
inline constexpr std::string_view ExecutableName{"quellmoor"};
} // namespace ApplicationTexts

// What the program says when one of its private modules cannot be loaded; %1 is the loader's
// reason.
namespace ModuleTexts {
inline constexpr std::string_view ClockPartMissing{"The part of Quellmoor that sets the clock "
                                                   "cannot be loaded (%1). Reinstall Quellmoor."};
// The loader's own reason where the module's file is not there at all; %1 is its path.
inline constexpr std::string_view FileMissing{"%1 is missing"};
// The loader refused the file (%1), in its own words (%2).
inline constexpr std::string_view CannotLoad{"Cannot load library %1: (%2)"};
// The module loaded, but its entry (%1) is not in the file (%2), where the loader has no words.
inline constexpr std::string_view NoEntry{"%2 has no entry %1"};
inline constexpr std::string_view WindowMissing{"The window cannot be shown: %1. Use --sync to "
                                                "sync once without a window."};
// The reason WindowMissing gives in a program that is the command line alone.
inline constexpr std::string_view CommandLineOnly{"this program is the command line alone"};
// The window's module is not there at all: the package that brings it is not installed.
inline constexpr std::string_view WindowNotInstalled{
    "The window is not installed (%1): it comes in the package quellmoor. Use --sync to sync "
    "once without a window."};
} // namespace ModuleTexts

} // namespace quellmoor::app
