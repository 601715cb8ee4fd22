#include "TimedatedClockSetter.h"

#include "PlatformTexts.h"
#include "platform/VisibleText.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {
constexpr QLatin1StringView SetTimeMethod{"SetTime"};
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

ClockSetResult TimedatedClockSetter::setUtc(const QDateTime& utc) {
    return trySetUtc(utc).result;
}

TimedatedClockSetter::Attempt TimedatedClockSetter::trySetUtc(const QDateTime& utc) {
    if (!utc.isValid())
        return {ClockSetResult::refused(PlatformTexts::InvalidClockValue)};
    if (!bus_.isConnected())
        return {ClockSetResult::refused(VisibleText::visible(bus_.lastError().message())), true};

    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, ObjectPath, Interface, SetTimeMethod);
    call.setInteractiveAuthorizationAllowed(true);
    const bool relative = true;
    const bool interactive = true;
    const qint64 offsetUs = clock_.utcNow().msecsTo(utc) * UsPerMs;
    call << offsetUs << relative << interactive;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, CallTimeoutMs);

    if (reply.type() == QDBusMessage::ReplyMessage)
        return {ClockSetResult::set()};
    return {ClockSetResult::refused(reasonOf(reply), causeOf(reply)),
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
