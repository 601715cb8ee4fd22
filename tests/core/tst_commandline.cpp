// The command line's options, its help and its refusals, each as the user meets them.

#include "app/AppTexts.h"
#include "app/CommandLine.h"
#ifdef _WIN32
#include "platform/windows/WindowsHostNames.h"
#else
#include "platform/linux/Idn2HostNames.h"
#endif

#include <doctest/doctest.h>

#include <string>
#include <vector>

using namespace quellmoor::app;

using Action = CommandLine::Action;

namespace {
using Arguments = std::vector<std::string>;

// The arguments read as the program reads them, with the system's host names.
CommandLine parsed(const Arguments& arguments) {
#ifdef _WIN32
    // The host names object is a temporary that is gone once this statement ends, so the
    // CommandLine returned must not keep a reference to it. The same holds for the other branch.
    return CommandLine::parse(arguments, quellmoor::platform::windows::WindowsHostNames());
#else
    return CommandLine::parse(arguments, quellmoor::platform::Idn2HostNames());
#endif
}

// Passes the server as an argument of its own after --server, so even a text such as "-x" is read
// as the value and not as an option. --sync is given too, so a good server yields Action::Run
// without a window being asked for.
CommandLine parseWithServer(const std::string& server) {
    return parsed({"quellmoor", "--sync", "--server", server});
}

// Counts repetitions, not bytes: repeating the two bytes of "ü" 70 times gives 140 bytes. Zero or
// a negative count gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// C++20 has no operator+ for a std::string and a std::string_view, so the tables below could not
// join a quoted argument to a view without this one. A literal on the left converts to
// std::string. The view is copied into a std::string first, so the inner + is the standard one and
// does not call this function again.
std::string operator+(const std::string& text, std::string_view more) {
    return text + std::string(more);
}

// The help as the program has always printed it, to the byte: scripts, the man page and the
// package's checks read it.
const char* const ExpectedHelp = R"(Usage: quellmoor [options]
Sets the computer's clock from an Internet time server (Daytime, TCP port 13). Without options it opens its window.

Options:
  -v, --version           Displays version information.
  -h, --help              Displays help on commandline options.
  --sync                  Sync once without a window and print the outcome.
  --precise               With --sync: several queries to one server, at least
                          4 s apart (up to about 30 s), that find the offset to
                          within milliseconds; the clock is set once.
  --dry-run               Ask the server and show the difference, but never set
                          the clock.
  --server <host[:port]>  Use this server instead of the built-in ones
                          (repeatable; port 13 unless given).
  --history               Print the summary of the clock's history and its
                          drift, then end (1: no history).

Exit status:
  0   the clock was set or already agreed (with --dry-run: the time was read)
  1   no usable time came (timeout, failed connection, invalid reply, a server clock
      that stepped during --precise); the clock is as it was
  2   the clock was not set: the system refused, or another error stopped the sync
  64  the command line is wrong
  69  there is no display to show the window on, or Qt lacks the platform plugin for it
  70  the window part of the program is missing or damaged
      (the package quellmoor brings it; quellmoor-cli alone has no window)
  74  standard output could not be written (the line goes to standard error)
A log that cannot be written is said on standard error; it does not change the status.
With --history: 0 the summary was printed, 1 there is no history (the reason goes to
standard error), 74 as above.
)";
} // namespace

TEST_CASE("the help names the program and only what it takes") {
    // The program is called by another name and path here, so a usage line built from the first
    // argument would fail the check for "Usage: quellmoor".
    const CommandLine line = parsed({"/some/where/qm", "--help"});
    CHECK(line.action == Action::ShowHelp);
    CAPTURE(line.helpText);
    CHECK(line.helpText.starts_with("Usage: quellmoor [options]\n"));
    // --help-all is refused as an unknown option, as the table in "options" shows, so the help
    // must not offer it.
    CHECK(line.helpText.find("help-all") == std::string::npos);
    for (const char* option :
         {"-h, --help", "--version", "--sync", "--dry-run", "--server", "--history"}) {
        const std::string name = option;
        CAPTURE(name);
        CHECK(line.helpText.find(option) != std::string::npos);
    }
}

TEST_CASE("the help is laid out as it always was") {
    const CommandLine line = parsed({"quellmoor", "--help"});
    CHECK(line.helpText == ExpectedHelp);
    // Every line fits a terminal of 80 columns but the exit statuses', which are written so.
    const std::string options = line.helpText.substr(0, line.helpText.find("\nExit status:"));
    // Steps through the text line by line. The min() turns the npos of a last line without a
    // newline into the end of the text, so the length below stays right.
    for (std::size_t from = 0; from < options.size();) {
        const std::size_t end = std::min(options.find('\n', from), options.size());
        // Only the indented option lines are measured. The description under the usage line is
        // longer than 80 columns and starts without blanks, so it is passed over.
        if (from > 0 && options.compare(from, 2, "  ") == 0) {
            CAPTURE(options.substr(from, end - from));
            // The length leaves out the newline and counts bytes, which equal columns as long as
            // the help is plain ASCII.
            CHECK(end - from <= 79);
        }
        // Skips the newline. If end was the end of the text, from is now one past it and the loop
        // stops.
        from = end + 1;
    }
}

TEST_CASE("options") {
    struct Row {
        const char* name;
        Arguments arguments;
        Action action;
    };
    // No arguments at all means Run, which opens the window. An unknown option spoils the whole
    // line even when a valid one follows it, and --history is refused next to an option that
    // belongs to a sync, whichever of the two comes first.
    const std::vector<Row> rows{
        {"-h", {"-h"}, Action::ShowHelp},
        {"--version", {"--version"}, Action::ShowVersion},
        {"--help-all is unknown", {"--help-all"}, Action::Invalid},
        {"--help-all before a sync", {"--help-all", "--sync"}, Action::Invalid},
        {"window", {}, Action::Run},
        {"--history", {"--history"}, Action::ShowHistory},
        {"--history with --sync", {"--history", "--sync"}, Action::Invalid},
        {"--history with --dry-run", {"--dry-run", "--history"}, Action::Invalid},
        {"--history with --server", {"--history", "--server", "127.0.0.1"}, Action::Invalid},
    };
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        // The rows leave out the program's name, which parse expects as the first element, so it
        // is put in front here.
        Arguments arguments{"quellmoor"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        CHECK(parsed(arguments).action == row.action);
    }
}

// How the arguments are read: letters after one dash run together, a value follows its
// option or an "=", "--" ends the options; what cannot be read is said in these words.
TEST_CASE("arguments that cannot be read are refused in the parser's words") {
    struct Row {
        Arguments arguments;
        const char* error;
    };
    // Some rows fix which complaint wins. "-hx" is refused although -h alone shows the help, so an
    // unknown letter outranks a known one. In "--sync --frobnicate --server" the missing value is
    // reported and not the unknown option. "-sync" has a single dash and falls apart into four
    // letters. "-x=1" counts "=" and "1" as letters because x is unknown, while "-h=1" sees a
    // value after a known option. After "--" even "--help" is a plain argument.
    const std::vector<Row> rows{
        {{"-x"}, "Unknown option 'x'."},
        {{"--x=1"}, "Unknown option 'x'."},
        {{"-hx"}, "Unknown option 'x'."},
        {{"-vq"}, "Unknown option 'q'."},
        {{"--a", "--b"}, "Unknown options: a, b."},
        {{"-sync"}, "Unknown options: s, y, n, c."},
        {{"--=x"}, "Unknown option ''."},
        {{"---x"}, "Unknown option '-x'."},
        {{"-x=1"}, "Unknown options: x, =, 1."},
        {{"-h=1"}, "Unexpected value after '-h'."},
        {{"--sync=1"}, "Unexpected value after '--sync'."},
        {{"--server"}, "Missing value after '--server'."},
        {{"--sync", "--frobnicate", "--server"}, "Missing value after '--server'."},
        // A value is taken as it comes, even one that looks like an option.
        {{"--sync", "--server", "--frobnicate"},
         "Not a server address: '--frobnicate': a host name is letters, digits and hyphens in "
         "parts separated by dots, no part starting or ending with a hyphen"},
        {{"--sync", "now"}, "Unexpected argument: now"},
        {{"--sync", "--", "--help"}, "Unexpected argument: --help"},
        {{"-", "--sync"}, "Unexpected argument: -"},
        {{"--precise"}, "--precise goes with --sync"},
        {{"--history", "--server", "127.0.0.1"},
         "--history takes none of --sync, --dry-run and --server"},
    };
    for (const Row& row : rows) {
        Arguments arguments{"quellmoor"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const std::string error = row.error;
        CAPTURE(error);
        const CommandLine line = parsed(arguments);
        CHECK(line.action == Action::Invalid);
        // One side is a std::string, so this compares the characters and not the pointers.
        CHECK(line.error == row.error);
    }
}

TEST_CASE("values after an equals sign and options in any order") {
    // One bad server makes the whole line invalid, although the first server is good. An IPv6
    // address needs brackets because its own colons could not be told from the one before a port.
    const CommandLine line =
        parsed({"quellmoor", "--server=127.0.0.1:99", "--dry-run", "--server", "::1", "--sync"});
    CHECK(line.action == Action::Invalid); // the bare IPv6 address
    // The same line with brackets passes. The servers keep the order in which they were given, and
    // the brackets are not part of the stored host.
    const CommandLine good =
        parsed({"quellmoor", "--server=127.0.0.1:99", "--dry-run", "--server", "[::1]", "--sync"});
    CHECK(good.action == Action::Run);
    CHECK(good.syncOnly);
    CHECK(good.dryRun);
    CHECK_FALSE(good.precise);
    // REQUIRE ends the test here if the count is wrong, so the indexing below cannot read past the
    // end of the vector.
    REQUIRE(good.servers.size() == 2);
    CHECK(good.servers[0].host == "127.0.0.1");
    CHECK(good.servers[0].port == 99);
    CHECK(good.servers[1].host == "::1");
    CHECK(good.servers[1].port == 13);
    // Help wins over everything else that can be read; the version over the rest.
    CHECK(parsed({"quellmoor", "-vh", "--sync", "now"}).action == Action::ShowHelp);
    // "now" after --sync is otherwise refused as an unexpected argument, but asking for the
    // version comes before that check's outcome.
    CHECK(parsed({"quellmoor", "--sync", "-v", "now"}).action == Action::ShowVersion);
}

TEST_CASE("good servers") {
    struct Row {
        const char* name;
        std::string text;
        std::string host;
        int port;
    };
    // Four times 62 letters and a dot make 252 characters, and the "b" makes 253, the longest name
    // that is accepted. The bad servers use the same name with "bb" to reach 254.
    const std::string name253 = repeated(std::string(62, 'a') + '.', 4) + "b";
    // The host is stored as typed, with its trailing dot and in UTF-8, less only the blanks around
    // it and the brackets of an IPv6 address. The port is decimal even with a leading zero: "013"
    // is 13, not the octal 11. The literal with "ü" is split because the "c" that follows is a hex
    // digit and would otherwise be read as part of the escape \xbc.
    const std::vector<Row> rows{
        {"address", "127.0.0.1", "127.0.0.1", 13},
        {"address and port", "127.0.0.1:1313", "127.0.0.1", 1313},
        {"leading zero in the port", "127.0.0.1:013", "127.0.0.1", 13},
        {"name", "time-a.example", "time-a.example", 13},
        {"trailing dot", "time.example.", "time.example.", 13},
        {"underscore", "time_a.example", "time_a.example", 13},
        {"international name",
         "zeit.b\xc3\xbc"
         "cher.example",
         "zeit.b\xc3\xbc"
         "cher.example",
         13},
        {"label of 63", std::string(63, 'a'), std::string(63, 'a'), 13},
        {"name of 253", name253, name253, 13},
        {"blanks around", "  127.0.0.1:99 ", "127.0.0.1", 99},
        {"v6 with port", "[::1]:99", "::1", 99},
    };
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        const CommandLine line = parseWithServer(row.text);
        CHECK(line.action == Action::Run);
        // front() on an empty vector is undefined, so the test must stop here if no server came
        // back.
        REQUIRE(line.servers.size() == 1);
        CHECK(line.servers.front().host == row.host);
        CHECK(int(line.servers.front().port) == row.port);
    }
}

TEST_CASE("bad servers") {
    struct Row {
        const char* name;
        std::string text;
        std::string error;
    };
    // A byte that is not UTF-8 arrives as the replacement character, as the process's
    // arguments are read.
    const std::string notUtf8 = "time\xef\xbf\xbd.example";
    // Each error is the quoted argument followed by the reason. A control character is shown by
    // its code point in two hex digits, so the two bytes c2 85 appear as one \x85. Long arguments
    // are cut after 64 characters: for the name of 254 these are 62 letters, the dot and one more
    // "a". Its labels are all under 64, so only the total length is at fault. Blanks are dropped
    // at the ends only, which is why "host: 13" has a bad port. A port is digits alone, up to
    // 65535.
    const std::vector<Row> rows{
        {"bell", "ti\amk", "'ti\\x07mk': " + CommandLineTexts::ControlCharacter},
        {"escape sequence", "\x1b[2Jhost", "'\\x1b[2Jhost': " + CommandLineTexts::ControlCharacter},
        {"newline at the end", "host\n", "'host\\x0a': " + CommandLineTexts::ControlCharacter},
        // A backslash that was typed is told apart from one that shows a control character.
        {"backslash", "host\\x1b", "'host\\\\x1b': " + CommandLineTexts::BadName},
        {"C1 control", "host\xc2\x85", "'host\\x85': " + CommandLineTexts::ControlCharacter},
        {"not UTF-8", notUtf8, "'" + notUtf8 + "': " + CommandLineTexts::ControlCharacter},
        {"name of 254", repeated(std::string(62, 'a') + '.', 4) + "bb",
         "'" + std::string(62, 'a') + ".a...': " + CommandLineTexts::NameTooLong},
        {"label of 64", std::string(64, 'a') + ".example",
         "'" + std::string(64, 'a') + "...': " + CommandLineTexts::LabelTooLong},
        {"leading hyphen", "-x", "'-x': " + CommandLineTexts::BadName},
        {"trailing hyphen", "time-.example", "'time-.example': " + CommandLineTexts::BadName},
        {"only a dot", ".", "'.': " + CommandLineTexts::BadName},
        {"two dots", "a..b", "'a..b': " + CommandLineTexts::BadName},
        {"slash", "host/x", "'host/x': " + CommandLineTexts::BadName},
        {"blank inside", "ti me", "'ti me': " + CommandLineTexts::BadName},
        {"blank before the port", "host: 13", "'host: 13': " + CommandLineTexts::BadPort},
        {"plus before the port", "host:+13", "'host:+13': " + CommandLineTexts::BadPort},
        {"minus before the port", "host:-13", "'host:-13': " + CommandLineTexts::BadPort},
        {"hex port", "host:0x0d", "'host:0x0d': " + CommandLineTexts::BadPort},
        {"port 65536", "host:65536", "'host:65536': " + CommandLineTexts::BadPort},
        {"empty", "", "'': " + CommandLineTexts::EmptyHost},
        {"port only", ":13", "':13': " + CommandLineTexts::EmptyHost},
        {"bare v6", "::1", "'::1': " + CommandLineTexts::BareIpv6},
        {"v6 junk", "[::g]", "'[::g]': " + CommandLineTexts::BadIpv6},
    };
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        const CommandLine line = parseWithServer(row.text);
        CHECK(line.action == Action::Invalid);
        CHECK(line.error == "Not a server address: " + row.error);
        // A refused line must leave no server behind that a caller could use by mistake.
        CHECK(line.servers.empty());
    }
}

// An international name is measured in its ASCII form, where it is longer.
TEST_CASE("an international name too long in its ASCII form") {
    // Each part is 45 letters, the two bytes of "ü" and a dot, 48 bytes, so five make 240. In
    // ASCII a label becomes "xn--", the 45 letters, a hyphen and three more characters, 53 in all.
    // With the dots that is about 270, over the limit of 253, while no label passes 63. So the
    // length of the name is the only thing to refuse.
    std::string name;
    for (int i = 0; i < 5; ++i)
        name += std::string(45, 'a') + "\xc3\xbc.";
    CHECK(name.size() < 253);
    const CommandLine line = parseWithServer(name);
    CHECK(line.action == Action::Invalid);
    // Only the reason is checked, as the name quoted before it is cut short.
    CHECK(line.error.ends_with(CommandLineTexts::NameTooLong));
}

// The parser's own messages quote the argument too; it reaches the terminal escaped.
TEST_CASE("an unknown option is escaped") {
    const CommandLine line = parsed({"quellmoor", "--x\x1b[31m"});
    CHECK(line.action == Action::Invalid);
    // The escape byte is written out as the four characters \x1b, so the terminal prints the
    // sequence and does not obey it.
    CHECK(line.error == "Unknown option 'x\\x1b[31m'.");
}

// An echoed argument is cut after 64 characters, counted as UTF-16 units, and never inside a
// character.
TEST_CASE("a long argument is echoed cut short, whole characters only") {
    // Each "ü" is two bytes but one UTF-16 unit, so 70 of them are 140 bytes and 70 units. A cut
    // that counted bytes would keep only 32.
    const std::string umlauts = repeated("\xc3\xbc", 70);
    const CommandLine line = parsed({"quellmoor", "--sync", umlauts});
    CHECK(line.error == "Unexpected argument: " + repeated("\xc3\xbc", 64) + "...");
    // A character beyond U+FFFF takes two units: the 33rd would end past the 64th unit.
    const std::string clocks = repeated("\xf0\x9f\x95\x90", 40);
    // Each clock face is four bytes and two units, so 32 of them fill the 64 units exactly.
    CHECK(parsed({"quellmoor", "--sync", clocks}).error ==
          "Unexpected argument: " + repeated("\xf0\x9f\x95\x90", 32) + "...");
    // Exactly 64 units are still echoed whole and without dots; the cut begins with the 65th.
    const std::string exactly = std::string(64, 'a');
    CHECK(parsed({"quellmoor", "--sync", exactly}).error == "Unexpected argument: " + exactly);
}

TEST_CASE("the process's arguments in UTF-8") {
    // The broken cases differ in kind: ff never occurs in UTF-8, e2 82 is a three-byte character
    // without its last byte, and c0 af is an overlong form of "/", which must not be decoded to a
    // slash.
    const char* const argv[] = {"quellmoor",
                                "time\xff.example",
                                "b\xc3\xbc"
                                "cher",
                                "\xe2\x82",
                                "\xc0\xaf",
                                ""};
    // The array has no null pointer at its end, unlike the one main receives, so the count passed
    // here has to match its six entries.
    const Arguments arguments = CommandLine::argumentsOf(6, argv);
    REQUIRE(arguments.size() == 6);
    CHECK(arguments[0] == "quellmoor");
    CHECK(arguments[1] == "time\xef\xbf\xbd.example");
    CHECK(arguments[2] == "b\xc3\xbc"
                          "cher");
    // Each byte that starts no character stands for itself.
    CHECK(arguments[3] == "\xef\xbf\xbd\xef\xbf\xbd");
    CHECK(arguments[4] == "\xef\xbf\xbd\xef\xbf\xbd");
    // An empty argument is kept and not dropped, so "--server" followed by "" can still be refused
    // for its empty host.
    CHECK(arguments[5].empty());
}
