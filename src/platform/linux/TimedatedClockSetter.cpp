#include "TimedatedClockSetter.h"

#include "base/QtTextBridge.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"
#include "platform/VisibleText.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace quellmoor::platform {

namespace {
constexpr QLatin1StringView SetTimeMethod{"SetTime"};
constexpr QLatin1StringView SetNtpMethod{"SetNTP"};
constexpr qint64 UsPerMs = 1000;

// Errors that mean the service is not there to ask, as opposed to an answer from it.
bool meansServiceMissing(const QString& errorName) {
    static const QStringList missing{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.qtproject.QtDBus.Error.Disconnected"),
    };
    return missing.contains(errorName) ||
           errorName.startsWith(QLatin1StringView("org.freedesktop.DBus.Error.Spawn."));
}

// The service's words go into the log and onto the terminal: shown, never obeyed.
QString reasonOf(const QDBusMessage& error) {
    return VisibleText::visible(error.errorMessage().isEmpty() ? error.errorName()
                                                               : error.errorMessage());
}

ClockSetResult::Cause causeOf(const QDBusMessage& error) {
    return error.errorName() == TimedatedClockSetter::AutomaticTimeSyncError
               ? ClockSetResult::Cause::AutomaticTimeSync
               : ClockSetResult::Cause::Other;
}
} // namespace

TimedatedClockSetter::TimedatedClockSetter(const Clock& clock, const QDBusConnection& bus)
    : clock_(clock), bus_(bus) {}

ClockSetResult TimedatedClockSetter::setUtc(base::UtcTime utc) {
    return trySetUtc(utc).result;
}

void TimedatedClockSetter::requestUtc(base::UtcTime utc, ClockSetAnswer answer) {
    tryRequestUtc(utc,
                  [answer = std::move(answer)](const Attempt& attempt) { answer(attempt.result); });
}

TimedatedClockSetter::Attempt TimedatedClockSetter::trySetUtc(base::UtcTime utc) {
    if (std::optional<Attempt> answered = unaskable())
        return *answered;
    return attemptFrom(bus_.call(setTimeCall(utc), QDBus::Block, CallTimeoutMs));
}

void TimedatedClockSetter::tryRequestUtc(base::UtcTime utc, AttemptAnswer answer) {
    if (std::optional<Attempt> answered = unaskable()) {
        answer(*answered);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(setTimeCall(utc), CallTimeoutMs),
                                                &pendingCalls_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         answer(attemptFrom(call->reply()));
                     });
}

void TimedatedClockSetter::requestAutomaticTimeOff(ClockSetAnswer answer) {
    if (!bus_.isConnected()) {
        answer(ClockSetResult::refused(
            base::toUtf8(VisibleText::visible(bus_.lastError().message()))));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, ObjectPath, Interface, SetNtpMethod);
    call.setInteractiveAuthorizationAllowed(true);
    const bool useNtp = false;
    const bool interactive = true;
    call << useNtp << interactive;
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, CallTimeoutMs), &pendingCalls_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         answer(attemptFrom(done->reply()).result);
                     });
}

std::optional<TimedatedClockSetter::Attempt> TimedatedClockSetter::unaskable() const {
    if (!bus_.isConnected())
        return Attempt{
            ClockSetResult::refused(base::toUtf8(VisibleText::visible(bus_.lastError().message()))),
            true};
    return std::nullopt;
}

QDBusMessage TimedatedClockSetter::setTimeCall(base::UtcTime utc) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, ObjectPath, Interface, SetTimeMethod);
    call.setInteractiveAuthorizationAllowed(true);
    const bool relative = true;
    const bool interactive = true;
    const qint64 offsetUs = (utc - clock_.utcNow().utc()).count() * UsPerMs;
    call << offsetUs << relative << interactive;
    return call;
}

TimedatedClockSetter::Attempt TimedatedClockSetter::attemptFrom(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {ClockSetResult::set()};
    return {ClockSetResult::refused(base::toUtf8(reasonOf(reply)), causeOf(reply)),
            meansServiceMissing(reply.errorName())};
}

bool TimedatedClockSetter::isAvailable() const {
    if (!bus_.isConnected())
        return false;
    const QDBusConnectionInterface* bus = bus_.interface();
    if (!bus)
        return false;
    const QDBusReply<bool> registered = bus->isServiceRegistered(Service);
    if (registered.isValid() && registered.value())
        return true;
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

} // namespace quellmoor::platform
