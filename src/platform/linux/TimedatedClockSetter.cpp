/*
 * Builds D-Bus calls for timedated, sends them over one shared bus connection and turns what comes
 * back into an Attempt: the result for the user plus whether the service was there at all. The
 * setting methods take the same path: unaskable() settles a closed bus, a builder makes the
 * message, and the connection sends it, blocking or with a callback. Errors met while building are
 * passed through attemptFrom() like errors from the bus. isAvailable() changes nothing: it only
 * asks the bus daemon about the service's name.
 */
#include "TimedatedClockSetter.h"

#include "platform/VisibleTextUtf8.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace quellmoor::platform {

namespace {
constexpr char SetTimeMethod[] = "SetTime";
constexpr char SetNtpMethod[] = "SetNTP";
constexpr char BusName[] = "org.freedesktop.DBus";
constexpr char BusPath[] = "/org/freedesktop/DBus";
// SetTime takes microseconds while the clock difference is counted in milliseconds: 1500 ms goes
// over as 1500000.
constexpr std::int64_t UsPerMs = 1000;
constexpr std::chrono::microseconds CallTimeout =
    std::chrono::milliseconds(TimedatedClockSetter::CallTimeoutMs);
// The bus daemon answers its own questions at once; this is D-Bus's customary limit.
constexpr std::chrono::microseconds BusQuestionTimeout = std::chrono::seconds(25);

// Drops one reference, so a Message stands for exactly one and every early return gives it back.
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// Errors that mean the service is not there to ask, as opposed to an answer from it.
bool meansServiceMissing(const BusConnection::Reply& reply) {
    static constexpr std::array<std::string_view, 3> Missing{
        "org.freedesktop.DBus.Error.ServiceUnknown",
        "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.Disconnected",
    };
    const std::string_view name = reply.errorName;
    // A lost connection counts whatever the error's name. The Spawn prefix takes in the whole
    // family of failed starts, such as Spawn.ChildExited.
    return reply.connectionLost ||
           std::find(Missing.begin(), Missing.end(), name) != Missing.end() ||
           name.starts_with("org.freedesktop.DBus.Error.Spawn.");
}

// The one place where the setter's words become a result.
ClockSetResult refusal(const std::string& reason,
                       ClockSetResult::Cause cause = ClockSetResult::Cause::Other) {
    return ClockSetResult::refused(reason, cause);
}

// The service's words go into the log and onto the terminal: shown, never obeyed.
std::string reasonOf(const BusConnection::Reply& reply) {
    return VisibleText::visible(reply.errorMessage.empty() ? reply.errorName : reply.errorMessage);
}

// A call of timedated that may ask the user for a password; null, with the errno value in
// `error`, when it cannot be made.
Message serviceCall(sd_bus* bus, const char* method, int& error) {
    sd_bus_message* call = nullptr;
    // sd-bus returns a negative errno value, so `error` is below zero on failure and callers
    // negate it before passing it to failure().
    error = sd_bus_message_new_method_call(bus, &call, TimedatedClockSetter::Service,
                                           TimedatedClockSetter::ObjectPath,
                                           TimedatedClockSetter::Interface, method);
    if (error < 0)
        return nullptr;
    // Owned from here on, so the message is released if setting the flag fails.
    Message made(call);
    // Without this flag in the message header, polkit may not prompt and a call that needs a
    // password is refused.
    error = sd_bus_message_set_allow_interactive_authorization(call, 1);
    return error < 0 ? nullptr : std::move(made);
}

// Null on failure, with the negative errno value in `error`. A positive offset moves the clock
// forward, a negative one back.
Message setTimeCall(sd_bus* bus, std::int64_t offsetUs, int& error) {
    Message call = serviceCall(bus, SetTimeMethod, error);
    const int relative = 1;
    const int interactive = 1;
    // The variadic append reads "x" as a 64-bit integer and each "b" as an int, so the flags must
    // be int and not bool. With `relative` set, the first value is added to the current time and
    // not taken as a time since 1970.
    if (call &&
        (error = sd_bus_message_append(call.get(), "xbb", offsetUs, relative, interactive)) < 0)
        call.reset();
    return call;
}

Message setNtpCall(sd_bus* bus, int& error) {
    Message call = serviceCall(bus, SetNtpMethod, error);
    // Zero turns synchronisation off; this setter has no call that turns it on again.
    const int useNtp = 0;
    const int interactive = 1;
    if (call && (error = sd_bus_message_append(call.get(), "bb", useNtp, interactive)) < 0)
        call.reset();
    return call;
}

// Asks for no authorisation and keeps no error value, as its callers need only a yes or no.
Message busQuestion(sd_bus* bus, const char* method) {
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, BusName, BusPath, BusName, method) < 0)
        return nullptr;
    return Message(call);
}
} // namespace

TimedatedClockSetter::TimedatedClockSetter(const Clock& clock, EventLoop& loop,
                                           const std::string& busAddress)
    : clock_(clock), bus_(loop, busAddress) {}

ClockSetResult TimedatedClockSetter::setUtc(base::UtcTime utc) {
    return trySetUtc(utc).result;
}

void TimedatedClockSetter::requestUtc(base::UtcTime utc, ClockSetAnswer answer) {
    tryRequestUtc(utc,
                  [answer = std::move(answer)](const Attempt& attempt) { answer(attempt.result); });
}

// Blocks until the reply or the timeout, so the event loop's other work may wait as long as a
// password prompt stays open.
TimedatedClockSetter::Attempt TimedatedClockSetter::trySetUtc(base::UtcTime utc) {
    if (std::optional<Attempt> answered = unaskable())
        return *answered;
    int error = 0;
    // The offset is taken last, just before sending. With a target of 12:00:05.000 and a local
    // clock at 12:00:03.500, it is 1500 ms, sent as 1500000.
    const Message call =
        setTimeCall(bus_.bus(), (utc - clock_.utcNow().utc()).count() * UsPerMs, error);
    if (!call)
        return attemptFrom(bus_.failure(-error));
    return attemptFrom(bus_.call(call.get(), CallTimeout));
}

// When the bus is closed or the message can't be built, `answer` runs before this method returns,
// so a caller must be ready for that. Otherwise it goes along with the call and gets the reply.
void TimedatedClockSetter::tryRequestUtc(base::UtcTime utc, AttemptAnswer answer) {
    if (std::optional<Attempt> answered = unaskable()) {
        answer(*answered);
        return;
    }
    int error = 0;
    const Message call =
        setTimeCall(bus_.bus(), (utc - clock_.utcNow().utc()).count() * UsPerMs, error);
    if (!call) {
        answer(attemptFrom(bus_.failure(-error)));
        return;
    }
    bus_.callAsync(call.get(), CallTimeout,
                   [answer = std::move(answer)](const BusConnection::Reply& reply) {
                       answer(attemptFrom(reply));
                   });
}

// Takes the same steps as tryRequestUtc() and has the same early answers, but passes on only the
// result, without telling whether the service was missing.
void TimedatedClockSetter::requestAutomaticTimeOff(ClockSetAnswer answer) {
    if (std::optional<Attempt> answered = unaskable()) {
        answer(answered->result);
        return;
    }
    int error = 0;
    const Message call = setNtpCall(bus_.bus(), error);
    if (!call) {
        answer(attemptFrom(bus_.failure(-error)).result);
        return;
    }
    bus_.callAsync(call.get(), CallTimeout,
                   [answer = std::move(answer)](const BusConnection::Reply& reply) {
                       answer(attemptFrom(reply).result);
                   });
}

std::optional<TimedatedClockSetter::Attempt> TimedatedClockSetter::unaskable() const {
    // A closed bus counts as a missing service, since no call could have reached it.
    if (!bus_.isOpen())
        return Attempt{refusal(VisibleText::visible(bus_.whyClosed())), true};
    return std::nullopt;
}

// Success leaves serviceMissing at its default, false. The automatic-time refusal is matched by
// the error's name, not its message, and is an answer from the service, so it too leaves
// serviceMissing false.
TimedatedClockSetter::Attempt TimedatedClockSetter::attemptFrom(const BusConnection::Reply& reply) {
    if (reply.ok)
        return {ClockSetResult::set()};
    const ClockSetResult::Cause cause = reply.errorName == AutomaticTimeSyncError
                                            ? ClockSetResult::Cause::AutomaticTimeSync
                                            : ClockSetResult::Cause::Other;
    return {refusal(reasonOf(reply), cause), meansServiceMissing(reply)};
}

bool TimedatedClockSetter::isAvailable() const {
    if (!bus_.isOpen())
        return false;
    // A running service settles it with one question; the second is asked only when the name has
    // no owner. Each blocks for up to BusQuestionTimeout.
    return serviceHasOwner() || serviceIsActivatable();
}

bool TimedatedClockSetter::serviceHasOwner() const {
    const Message question = busQuestion(bus_.bus(), "NameHasOwner");
    if (!question || sd_bus_message_append(question.get(), "s", Service) < 0)
        return false;
    sd_bus_message* answer = nullptr;
    if (!bus_.call(question.get(), BusQuestionTimeout, &answer).ok)
        return false;
    const Message reply(answer);
    // sd-bus writes a "b" into an int, so a bool here would be overrun. A reply with nothing to
    // read gives 0 and leaves this at 0, which means no owner.
    int owned = 0;
    return sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned;
}

bool TimedatedClockSetter::serviceIsActivatable() const {
    const Message question = busQuestion(bus_.bus(), "ListActivatableNames");
    sd_bus_message* answer = nullptr;
    if (!question || !bus_.call(question.get(), BusQuestionTimeout, &answer).ok)
        return false;
    const Message reply(answer);
    char** names = nullptr;
    // On success the array and each string in it belong to this method and must be freed.
    if (sd_bus_message_read_strv(reply.get(), &names) < 0)
        return false;
    bool listed = false;
    // Goes on after a match, because every string has to be freed; `listed` therefore keeps an
    // earlier true. A null array counts as empty.
    for (char** name = names; name && *name; ++name) {
        listed = listed || std::string_view(*name) == Service;
        free(*name);
    }
    free(names);
    return listed;
}

} // namespace quellmoor::platform
