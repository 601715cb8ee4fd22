// The seams are built here with standard C++ alone: no Qt is on this test's include path, so
// a seam that needed Qt again would stop it compiling.
#include "ui/DisplayFields.h"
#include "ui/MessageBox.h"
#include "ui/TrayIcon.h"
#include "ui/TrayWindow.h"

#include <doctest/doctest.h>
#include <set>
#include <string>
#include <vector>

using namespace quellmoor::ui;
using Field = DisplayFields::Field;
using Activation = TrayIcon::Activation;

namespace {
// Listed by hand: a field added to the enumeration is tested only once it stands here too.
constexpr Field AllFields[] = {Field::TimeZone, Field::Time, Field::Status, Field::Difference,
                               Field::LastUpdated};

// Beyond Latin-1, and beyond the 16-bit characters: bytes that any narrowing would change.
const std::string Utf8Text =
    "Mitteleurop\xC3\xA4ische Zeit \xE2\x80\x93 \xE6\x99\x82 \xF0\x9F\x95\x90";

// Keeps a copy of the data last handed to add, so that a case can look at what arrived through the
// TrayIcon interface.
class SilentTray : public TrayIcon {
public:
    bool isSystemTrayAvailable() const override { return true; }
    void add(const NotifyIconData& data) override { shown = data; }
    void remove() override {}
    bool isIconSeen() const override { return true; }
    NotifyIconData shown;
};

// Overrides show alone, so a call to ask gets the answer MessageBox itself gives for a box that
// has no way to ask.
class SilentBox : public MessageBox {
public:
    void show(const std::string&, const std::string&, Icon, bool) override {}
};

// A type known only to this test: the tray interface can carry it only if it takes a picture of
// any type without looking inside.
struct Picture {
    int size;
};
} // namespace

TEST_CASE("each display field keeps its own text, byte for byte, and the caption its own") {
    MemoryDisplayFields fields;
    for (Field field : AllFields)
        CHECK(fields.text(field).empty());
    // All fields are written before any is read back, and each text ends in its field's number. If
    // two fields shared storage, the later write would show up in the earlier one's check.
    for (Field field : AllFields)
        fields.setText(field, Utf8Text + " " + std::to_string(int(field)));
    fields.setSyncCaption("Cancel \xC3\x97");
    for (Field field : AllFields)
        CHECK(fields.text(field) == Utf8Text + " " + std::to_string(int(field)));
    CHECK(fields.syncCaption() == "Cancel \xC3\x97");
}

TEST_CASE("a box that cannot ask says so, and nothing is chosen") {
    SilentBox box;
    MessageBox& seam = box;
    CHECK_FALSE(seam.ask(Utf8Text, "Yes", "No", MessageBox::Icon::Warning).has_value());
}

TEST_CASE("every activation has its own name") {
    const std::vector<std::pair<Activation, std::string_view>> names{
        {Activation::Primary, "Primary"},
        {Activation::MenuRequested, "MenuRequested"},
        {Activation::DoubleClick, "DoubleClick"},
        {Activation::MiddleClick, "MiddleClick"},
        {Activation::Other, "Other"},
    };
    // Collects the names as returned: two activations with one name would leave the set smaller
    // than the table.
    std::set<std::string_view> distinct;
    for (const auto& [activation, name] : names) {
        CAPTURE(name);
        CHECK(activationName(activation) == name);
        distinct.insert(activationName(activation));
    }
    CHECK(distinct.size() == names.size());
}

TEST_CASE("the tray's events reach their listeners until the subscription ends") {
    SilentTray tray;
    std::vector<Activation> activations;
    std::vector<bool> availability;
    // Declared after the tray and both vectors, so it is destroyed before them and no handler
    // outlives what it writes to.
    quellmoor::base::Subscriptions held;
    held += tray.activated.connect([&](Activation a) { activations.push_back(a); });
    quellmoor::base::Subscription availabilityHeard = tray.availabilityChanged.connect(
        [&](bool available) { availability.push_back(available); });

    tray.activated(Activation::MenuRequested);
    tray.availabilityChanged(false);
    // The two ways of ending are both tried: end on a single subscription, clear on a group. The
    // event sent after each must go unheard, so each vector keeps only its first value.
    availabilityHeard.end();
    tray.availabilityChanged(true);
    held.clear();
    tray.activated(Activation::Primary);

    CHECK(activations == std::vector<Activation>{Activation::MenuRequested});
    CHECK(availability == std::vector<bool>{false});
}

TEST_CASE("the picture reaches the tray as the value it was, and as no other kind") {
    SilentTray tray;
    TrayIcon& seam = tray;
    seam.add({Picture{32}, Utf8Text});
    // Given a pointer, any_cast returns null for another type instead of throwing. REQUIRE stops
    // the case here, before the next line would read through that null.
    REQUIRE(std::any_cast<Picture>(&tray.shown.hIcon) != nullptr);
    CHECK(std::any_cast<Picture>(&tray.shown.hIcon)->size == 32);
    CHECK(std::any_cast<std::string>(&tray.shown.hIcon) == nullptr);
    CHECK(tray.shown.szTip == Utf8Text);
}
