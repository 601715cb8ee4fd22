#include "core/fakes/HandFiredTimer.h"
#include "core/fakes/RecordingTray.h"

#include "view/MainWindowTray.h"

#include <doctest/doctest.h>
#include <functional>
#include <string>
#include <vector>

using namespace quellmoor::ui;
using namespace quellmoor::view;
using namespace quellmoor::fakes;

using State = TrayWindow::State;
using Activation = TrayIcon::Activation;

namespace {
// What can be seen of the program: the window with its task-bar entry, the icon and the clock.
struct Seen {
    bool window, icon, clock;
    friend bool operator==(const Seen&, const Seen&) = default;
};

const Seen Shown{true, false, true};
const Seen InTheTray{false, true, false};
// After the tray menu's Sync: the window is up and its clock runs, the icon stays.
const Seen ShownWithIcon{true, true, true};

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

struct Program {
    RecordingTrayIcon tray;
    RecordingTrayWindow window;
    HandFiredTimer iconCheck;
    int syncs = 0;
    std::function<void()> duringSync;
    MainWindowTray logic{{tray, window,
                          [this] {
                              ++syncs;
                              if (duringSync)
                                  duringSync();
                          },
                          iconCheck}};

    Seen seen() const { return {window.visible, tray.present, window.clockTimer}; }

    // What the wiring does for each of the user's actions.
    void minimise() {
        window.state = State::Minimised;
        logic.Form_Resize();
    }
    void click(Activation activation) { logic.TrayIcon_MouseMessage(activation); }
    void pickOpen() {
        logic.runTrayMenuItem([this] { logic.mnuOpen_Click(); });
    }
    void pickSync() {
        logic.runTrayMenuItem([this] { logic.mnuSync_Click(); });
    }
    void close() { logic.Form_QueryUnload(); }
    // A right click on the icon, and in the menu it opens, whatever is given.
    void rightClickThen(std::function<void()> inMenu) {
        window.onMenu = std::move(inMenu);
        click(Activation::MenuRequested);
        window.onMenu = nullptr;
    }

    void enter(const std::string& state) {
        if (state == "in the tray") {
            minimise();
        } else if (state == "shown with icon") {
            minimise();
            pickSync();
        }
    }

    void act(const std::string& event) {
        if (event == "minimise")
            minimise();
        else if (event == "left press")
            click(Activation::Primary);
        else if (event == "Open")
            pickOpen();
        else if (event == "Sync")
            pickSync();
        else if (event == "right click, Open")
            rightClickThen([this] { pickOpen(); });
        else if (event == "right click, Sync")
            rightClickThen([this] { pickSync(); });
        else if (event == "right click, nothing")
            rightClickThen(nullptr);
        else if (event == "double click")
            for (Activation activation : {Activation::Primary, Activation::DoubleClick})
                click(activation);
        else if (event == "other messages")
            for (Activation activation :
                 {Activation::DoubleClick, Activation::MiddleClick, Activation::Other})
                click(activation);
        else
            FAIL("unknown event ", event);
    }
};
} // namespace

namespace doctest {
template <> struct StringMaker<Seen> {
    static String convert(const Seen& seen) {
        return (std::string("window ") + (seen.window ? "shown" : "hidden") + ", icon " +
                (seen.icon ? "yes" : "no") + ", clock " + (seen.clock ? "running" : "stopped"))
            .c_str();
    }
};
template <> struct StringMaker<Activation> {
    static String convert(Activation activation) {
        return std::string(activationName(activation)).c_str();
    }
};
template <> struct StringMaker<State> {
    static String convert(State state) { return state == State::Normal ? "normal" : "other"; }
};
} // namespace doctest

TEST_CASE("state table") {
    struct Row {
        std::string from, event;
        Seen expected;
        int syncs;
    };
    const std::string tray = "in the tray";
    const std::string withIcon = "shown with icon";
    const std::vector<Row> table{
        {"shown", "minimise", InTheTray, 0},
        {"shown", "other messages", Shown, 0},

        {tray, "left press", Shown, 0},
        {tray, "Open", Shown, 0},
        {tray, "right click, Open", Shown, 0},
        {tray, "Sync", ShownWithIcon, 1},
        {tray, "right click, Sync", ShownWithIcon, 1},
        {tray, "right click, nothing", InTheTray, 0},
        {tray, "double click", Shown, 0},
        {tray, "other messages", InTheTray, 0},

        {withIcon, "left press", Shown, 1},
        {withIcon, "Open", Shown, 1},
        {withIcon, "minimise", InTheTray, 1},
        {withIcon, "Sync", ShownWithIcon, 2},
        {withIcon, "right click, Sync", ShownWithIcon, 2},
        {withIcon, "right click, nothing", ShownWithIcon, 1},
        {withIcon, "other messages", ShownWithIcon, 1},
    };
    for (const Row& row : table) {
        const std::string name = row.from + ", " + row.event;
        SUBCASE(name.c_str()) {
            Program program;
            program.enter(row.from);
            program.act(row.event);
            CHECK(program.seen() == row.expected);
            CHECK(program.syncs == row.syncs);
            // Whether hidden or shown, the window is in its normal state: it comes back normal.
            CHECK(program.window.state == State::Normal);
            CHECK_FALSE(program.logic.TrayBusy);
        }
    }
}

TEST_CASE("minimising puts the caption and picture into the tray") {
    Program program;
    program.window.caption_ = "Quellmoor v3,7";
    program.minimise();
    CHECK(program.tray.shown.szTip == "Quellmoor v3,7");
    CHECK(program.tray.shownPicture() == "clock picture");
    // The caption is read at every hide, and the tip holds at most 63 characters.
    program.click(Activation::Primary);
    program.window.caption_ = std::string(70, 'x');
    program.minimise();
    CHECK(program.tray.shown.szTip == std::string(63, 'x'));
}

// The tip is cut after 63 characters, not bytes, and keeps each character whole.
TEST_CASE("the tip keeps characters beyond ASCII") {
    struct Row {
        const char* name;
        std::string caption, tip;
    };
    const std::string clockFace = "\U0001F550";
    const std::vector<Row> table{
        {"short", "Quellmoor v3\u066B7 \u2013 Zeit f\u00FCr alle",
         "Quellmoor v3\u066B7 \u2013 Zeit f\u00FCr alle"},
        {"two-byte, cut", repeated("\u00E4", 70), repeated("\u00E4", 63)},
        {"three-byte, cut", repeated("\u6642", 64), repeated("\u6642", 63)},
        {"four-byte, cut", repeated(clockFace, 64), repeated(clockFace, 63)},
    };
    for (const Row& row : table) {
        SUBCASE(row.name) {
            Program program;
            program.window.caption_ = row.caption;
            program.minimise();
            CHECK(program.tray.shown.szTip == row.tip);
        }
    }
}

TEST_CASE("minimising after a tray Sync keeps the one icon") {
    Program program;
    program.minimise();
    program.pickSync();
    program.minimise();
    CHECK(program.tray.adds == 2);
    CHECK(program.tray.removes == 0);
    CHECK(program.tray.present);
    program.click(Activation::Primary);
    CHECK_FALSE(program.tray.present);
    CHECK(program.seen() == Shown);
}

// While the menu is up, clicks on the icon are noted and otherwise ignored.
TEST_CASE("clicks while the menu is open are ignored") {
    Program program;
    program.minimise();
    std::vector<Activation> decoded;
    program.rightClickThen([&] {
        for (Activation activation : {Activation::Primary, Activation::MenuRequested}) {
            program.click(activation);
            decoded.push_back(program.logic.TrayMessage);
            CHECK(program.logic.TrayBusy);
        }
        CHECK(program.seen() == InTheTray);
        CHECK(program.window.menus == 1);
    });
    CHECK(decoded == std::vector<Activation>{Activation::Primary, Activation::MenuRequested});
    CHECK(program.seen() == InTheTray);
    CHECK_FALSE(program.logic.TrayBusy);
    // Once the menu has closed, the icon answers again.
    program.click(Activation::Primary);
    CHECK(program.seen() == Shown);
}

// Through the accessibility bus an item is pressed without closing the menu, so several can be
// pressed while it stays up: each one runs once the one before it has ended.
TEST_CASE("items pressed in a menu that stays up run in turn") {
    Program program;
    program.minimise();
    int marks = 0;
    program.rightClickThen([&] {
        program.logic.runTrayMenuItem([&] { ++marks; });
        program.pickSync();
        CHECK(program.logic.TrayBusy);
    });
    CHECK(marks == 1);
    CHECK(program.syncs == 1);
    CHECK(program.seen() == ShownWithIcon);
    CHECK_FALSE(program.logic.TrayBusy);
}

// A menu the panel draws itself runs its item with no click reported first: the item holds
// the guard the same way.
TEST_CASE("tray Sync while hidden holds the guard during its wait") {
    struct Row {
        const char* name;
        bool fromRightClick;
    };
    const std::vector<Row> table{{"menu opened by a right click", true},
                                 {"menu drawn by the panel", false}};
    for (const Row& row : table) {
        SUBCASE(row.name) {
            Program program;
            program.minimise();
            program.window.shows = 0;
            program.duringSync = [&] {
                // The window is up before the sync starts; the icon stays and the clock runs.
                CHECK(program.seen() == ShownWithIcon);
                program.click(Activation::Primary);
                program.click(Activation::MenuRequested);
                program.pickOpen();
                program.pickSync();
                CHECK(program.seen() == ShownWithIcon);
            };
            if (row.fromRightClick)
                program.rightClickThen([&] { program.pickSync(); });
            else
                program.pickSync();
            CHECK(program.syncs == 1);
            CHECK(program.window.menus == (row.fromRightClick ? 1 : 0));
            CHECK(program.window.shows == 1);
            CHECK(program.seen() == ShownWithIcon);
            CHECK_FALSE(program.logic.TrayBusy);
            program.click(Activation::Primary);
            CHECK(program.seen() == Shown);
        }
    }
}

TEST_CASE("closing from each state removes the icon") {
    struct Row {
        const char* name;
        std::string from;
        bool fromTrayMenu;
    };
    const std::vector<Row> table{
        {"shown", "shown", false},
        {"in the tray", "in the tray", false},
        {"in the tray, tray menu Close", "in the tray", true},
        {"shown with icon", "shown with icon", false},
        {"shown with icon, tray menu Close", "shown with icon", true},
    };
    for (const Row& row : table) {
        SUBCASE(row.name) {
            Program program;
            program.enter(row.from);
            const int shows = program.window.shows;
            if (row.fromTrayMenu)
                program.rightClickThen(
                    [&] { program.logic.runTrayMenuItem([&] { program.close(); }); });
            else
                program.close();
            CHECK_FALSE(program.tray.present);
            CHECK(program.tray.removes >= 1);
            // Closing does not bring the window up on its way out.
            CHECK(program.window.shows == shows);
        }
    }
}

TEST_CASE("without a notification area minimising leaves the window minimised") {
    Program program;
    program.tray.available = false;
    program.minimise();
    CHECK(program.tray.adds == 0);
    CHECK(program.seen() == Shown);
    CHECK(program.window.state == State::Minimised);
}

TEST_CASE("a notification area going away gives the window back") {
    struct Row {
        std::string from;
        Seen expected;
    };
    const std::vector<Row> table{
        {"shown", Shown}, {"in the tray", Shown}, {"shown with icon", Shown}};
    for (const Row& row : table) {
        SUBCASE(row.from.c_str()) {
            Program program;
            program.enter(row.from);
            program.tray.available = false;
            program.logic.trayAvailabilityChanged(false);
            CHECK(program.seen() == row.expected);
            // When a panel comes back, the next minimise uses it again.
            program.tray.available = true;
            program.logic.trayAvailabilityChanged(true);
            CHECK(program.seen() == row.expected);
            program.minimise();
            CHECK(program.seen() == InTheTray);
        }
    }
}

// A moment after the window went into the tray, the icon is looked for. One that the
// notification area took and does not show gives the window back, and minimising then leaves
// the window minimised on the task bar.
TEST_CASE("an icon nobody sees gives the window back") {
    struct Row {
        const char* name;
        bool inView;
        std::string before;
        Seen expected;
        bool minimisingHides;
    };
    const std::vector<Row> table{
        {"seen", true, "", InTheTray, true},
        {"not seen", false, "", Shown, false},
        {"not seen, after a tray Sync", false, "Sync", Shown, false},
        {"not seen, restored before the check", false, "left press", Shown, true},
    };
    for (const Row& row : table) {
        SUBCASE(row.name) {
            Program program;
            program.tray.inView = row.inView;
            program.minimise();
            REQUIRE(program.iconCheck.isActive());
            CHECK(program.iconCheck.interval == MainWindowTray::IconCheckMs);
            if (!row.before.empty())
                program.act(row.before);
            program.iconCheck.fire();
            CHECK(program.seen() == row.expected);
            CHECK(program.window.state == State::Normal);

            const int adds = program.tray.adds;
            program.minimise();
            CHECK(program.tray.adds == adds + (row.minimisingHides ? 1 : 0));
            CHECK(program.seen() == (row.minimisingHides ? InTheTray : Shown));
            CHECK(program.window.state == (row.minimisingHides ? State::Normal : State::Minimised));
        }
    }
}

// The check comes while the user is in the icon's menu: the icon is evidently seen.
TEST_CASE("the check leaves an icon in use alone") {
    Program program;
    program.minimise();
    program.tray.inView = false;
    program.rightClickThen([&] { CHECK(program.iconCheck.fire()); });
    CHECK(program.seen() == InTheTray);
}

// Once a notification area comes or goes, the next minimise tries the tray again.
TEST_CASE("another notification area is tried after an unseen icon") {
    struct Row {
        const char* name;
        bool available;
    };
    const std::vector<Row> table{{"one came", true}, {"one went, another came", false}};
    for (const Row& row : table) {
        SUBCASE(row.name) {
            Program program;
            program.tray.inView = false;
            program.minimise();
            REQUIRE(program.iconCheck.fire());
            program.window.state = State::Normal;
            program.logic.trayAvailabilityChanged(row.available);
            if (!row.available)
                program.logic.trayAvailabilityChanged(true);
            program.tray.inView = true;
            program.minimise();
            CHECK(program.seen() == InTheTray);
            REQUIRE(program.iconCheck.fire());
            CHECK(program.seen() == InTheTray);
        }
    }
}
