// The built-in servers, the draw among them, and server addresses as the user writes them.

#include "core/fakes/FakeHostNames.h"
#include "sync/ServerTable.h"

#include <doctest/doctest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

using namespace quellmoor::sync;
using quellmoor::fakes::FakeHostNames;

// The draw runs from zero up to but not including one, and entries count from 1. With ten entries
// 0.55 scales to 5.5, which is cut to 5 and gives entry 6.
TEST_CASE("server draws") {
    struct Row {
        const char* name;
        float draw;
        int entry;
    };
    // The neighbouring floats test the edges: 0.1 already belongs to entry 2 while the float just
    // below it is still entry 1, and the largest float below one must give 10, not an entry 11
    // past the table's end.
    const std::array Rows{
        Row{"zero", 0.0f, 1},  Row{"largest below one", std::nextafter(1.0f, 0.0f), 10},
        Row{"0.1", 0.1f, 2},   Row{"just below 0.1", std::nextafter(0.1f, 0.0f), 1},
        Row{"0.55", 0.55f, 6},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        CHECK(ServerTable::entryForDraw(row.draw, 10) == row.entry);
    }
}

TEST_CASE("the built-in table has ten distinct addresses") {
    const std::vector<ServerAddress> table = ServerTable::builtIn();
    CHECK(table.size() == 10);
    // A set drops repeats, so its size equals the table's only if no address occurs twice.
    std::set<std::string> hosts;
    for (const ServerAddress& server : table) {
        CAPTURE(server.host);
        hosts.insert(server.host);
        // The same port that parseServer fills in when the text names none.
        CHECK(server.port == 13);
        // Three dots mark a dotted IPv4 address, so a host name such as time.example in the table
        // would fail here.
        CHECK(std::count(server.host.begin(), server.host.end(), '.') == 3);
    }
    CHECK(hosts.size() == 10);
}

TEST_CASE("parse a server") {
    // For rows that are not valid, host and port are mere fillers and are not compared.
    struct Row {
        const char* name;
        const char* text;
        bool valid;
        const char* host;
        int port;
    };
    // Brackets are what separates a v6 address from its port, so "::1" without them is refused,
    // and the host is kept without them. Ports run from 1 to 65535. A colon with nothing after it
    // is an error, not a request for the default port.
    constexpr std::array Rows{
        Row{"address", "127.0.0.1", true, "127.0.0.1", 13},
        Row{"address and port", "127.0.0.1:1313", true, "127.0.0.1", 1313},
        Row{"name", "time.example", true, "time.example", 13},
        Row{"v6", "[::1]:99", true, "::1", 99},
        Row{"v6 no port", "[::1]", true, "::1", 13},
        Row{"bare v6", "::1", false, "", 0},
        Row{"port 0", "host:0", false, "", 0},
        Row{"port too big", "host:65536", false, "", 0},
        Row{"empty port", "host:", false, "", 0},
        Row{"empty", "", false, "", 0},
        Row{"junk after bracket", "[::1]x", false, "", 0},
    };
    const FakeHostNames hostNames;
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        const std::optional<ServerAddress> server = ServerTable::parseServer(row.text, hostNames);
        // Stops the case if a row is wrongly accepted or refused, before host and port are looked
        // at.
        REQUIRE(server.has_value() == row.valid);
        if (server) {
            CHECK(server->host == row.host);
            CHECK(int(server->port) == row.port);
        }
    }
}

// What the user wrote stays as written; only the checks look at the ASCII form, which is
// asked for only when the name is not ASCII already.
TEST_CASE("an international name is checked in its ASCII form") {
    using Problem = ServerTable::ServerProblem;
    FakeHostNames hostNames;
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "c" of "cher" would become part of \xbc.
    hostNames.asciiForms["zeit.b\xc3\xbc"
                         "cher.example"] = "zeit.xn--bcher-kva.example";
    // Four letters beyond ASCII that the ASCII form makes a label too long of.
    hostNames.asciiForms["\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.example"] =
        "xn--" + std::string(60, 'a') + ".example";
    // This name does have an ASCII form, but one whose last label starts with a hyphen, so it must
    // be refused after the conversion rather than for want of one.
    hostNames.asciiForms["\xc3\xa9.bad"] = "xn--9ca.-bad";
    struct Row {
        std::string text;
        Problem problem;
    };
    // The label that is too long is only 8 bytes as typed. Its ASCII form has 4 + 60 = 64
    // characters, one more than DNS allows in a label, which shows that the length is measured on
    // the converted name.
    const std::array Rows{
        Row{"zeit.b\xc3\xbc"
            "cher.example:1313",
            Problem::None},
        Row{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.example", Problem::LabelTooLong},
        Row{"\xc3\xa9.bad", Problem::BadName},
        Row{"no.ascii.\xc3\xa9", Problem::BadName}, // the table has no form for it
    };
    for (const Row& row : Rows) {
        CAPTURE(row.text);
        // Starts at a value that no row expects, so parseServer has to write the result itself,
        // None on success included.
        Problem problem = Problem::Empty;
        const std::optional<ServerAddress> server =
            ServerTable::parseServer(row.text, hostNames, &problem);
        CHECK(problem == row.problem);
        CHECK(server.has_value() == (row.problem == Problem::None));
    }
    // Left without the third argument, as the problem is optional to ask for. The host must come
    // back as typed, not in its xn-- form.
    const std::optional<ServerAddress> server = ServerTable::parseServer("zeit.b\xc3\xbc"
                                                                         "cher.example:1313",
                                                                         hostNames);
    REQUIRE(server.has_value());
    CHECK(server->host == "zeit.b\xc3\xbc"
                          "cher.example");
    CHECK(server->port == 1313);
    // The parses above have already asked for ASCII forms, so only the difference counts: a plain
    // ASCII name must leave it unchanged.
    const int askedBefore = hostNames.asked;
    CHECK(ServerTable::parseServer("time.example", hostNames).has_value());
    CHECK(hostNames.asked == askedBefore);
}

// Text that is no UTF-8, control characters and Unicode's blanks, at the byte level.
TEST_CASE("controls, blanks and digits beyond ASCII") {
    using Problem = ServerTable::ServerProblem;
    struct Row {
        const char* name;
        std::string text;
        Problem problem;
        const char* host;
    };
    // Blanks, Unicode's included, are trimmed from the ends, but a tab counts as a control
    // character even there. A blank inside a name is a BadName instead. The replacement character
    // is valid UTF-8, yet it is refused just like the broken bytes it usually stands for. Text
    // that trims to nothing is Empty, and a v6 address keeps its upper-case letters.
    const std::array Rows{
        Row{"a byte that is no UTF-8", "time\xff.example", Problem::ControlCharacter, ""},
        Row{"a sequence cut short at the end", "time.example\xc3", Problem::ControlCharacter, ""},
        Row{"the replacement character", "time\xef\xbf\xbd.example", Problem::ControlCharacter, ""},
        Row{"a C1 control", "host\xc2\x85", Problem::ControlCharacter, ""},
        Row{"DEL", "host\x7f", Problem::ControlCharacter, ""},
        Row{"a tab around it", "\thost", Problem::ControlCharacter, ""},
        Row{"no-break spaces around it", "\xc2\xa0host\xc2\xa0", Problem::None, "host"},
        Row{"ideographic spaces around it", "\xe3\x80\x80[::1]:99\xe3\x80\x80", Problem::None,
            "::1"},
        Row{"a thin space inside", "ho\xe2\x80\x89st", Problem::BadName, ""},
        Row{"only blanks", " \xc2\xa0 ", Problem::Empty, ""},
        // Only ASCII reaches the resolver: an Arabic-Indic digit is no digit of an address.
        Row{"an Arabic-Indic digit in a v6 address", "[\xd9\xa1::1]", Problem::BadIpv6, ""},
        Row{"a fullwidth letter in a v6 address", "[\xef\xbd\x81::1]", Problem::BadIpv6, ""},
        Row{"upper-case hex in a v6 address", "[FE80::1]", Problem::None, "FE80::1"},
    };
    const FakeHostNames hostNames;
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        Problem problem = Problem::None;
        const std::optional<ServerAddress> server =
            ServerTable::parseServer(row.text, hostNames, &problem);
        CHECK(problem == row.problem);
        REQUIRE(server.has_value() == (row.problem == Problem::None));
        if (server)
            CHECK(server->host == row.host);
    }
}

// The port is left out when it is 13, the one parseServer assumes. A v6 address gets brackets only
// together with a port, because "::1:99" would read as another address.
TEST_CASE("a server's name as the user would write it") {
    CHECK(ServerTable::serverName({"time.example", 13}) == "time.example");
    CHECK(ServerTable::serverName({"time.example", 1313}) == "time.example:1313");
    CHECK(ServerTable::serverName({"::1", 13}) == "::1");
    CHECK(ServerTable::serverName({"::1", 99}) == "[::1]:99");
}
