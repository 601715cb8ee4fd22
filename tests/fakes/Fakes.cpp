/*
 * Gives tests hand-driven versions of the clock, network connection, locale, clock setter and log
 * files. Time moves only when a test moves it, and a successful set by FakeClockSetter lands in
 * the FakeClock it shares, so later readings show it. The connection changes phase when its own
 * methods are called, setting the phase before it raises the matching signal. The log files are
 * real files on disk, reached through handles, with errors, short reads and writes, a full disk
 * and a second writer added on demand.
 */
#include "Fakes.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace quellmoor::fakes {

// offset_ has to be set before setLocal() runs, as that subtracts it: with an offset of 3600, a
// local start of 12:00 gives a utc_ of 11:00.
FakeClock::FakeClock(const QDateTime& localStart, int utcOffsetSeconds)
    : offset_(utcOffsetSeconds) {
    setLocal(localStart);
}

QDateTime FakeClock::localQDateTime() const {
    // A local value with no zone of the machine's in it.
    const QDateTime shifted = utc_.addSecs(offset_);
    // The shifted value still counts as UTC, so only its date and time are taken and labelled with
    // the offset. A utc_ of 11:00 with offset 3600 becomes 12:00+01:00, the same instant.
    return QDateTime(shifted.date(), shifted.time(), Qt::OffsetFromUTC, offset_);
}

void FakeClock::advanceMs(qint64 ms) {
    utc_ = utc_.addMSecs(ms);
    monotonic_ += ms;
    bootTime_ += ms;
}

// Sleep leaves monotonic_ standing while the other two go on, so bootTime_ gains ms on it.
void FakeClock::suspendMs(qint64 ms) {
    utc_ = utc_.addMSecs(ms);
    bootTime_ += ms;
}

// Only the wall clock jumps; monotonic_ and bootTime_ stay, so measured intervals are unaffected.
void FakeClock::setUtc(const QDateTime& utc) {
    utc_ = utc.toUTC();
}

// Reads just the date and time shown by the argument; any zone it carries is ignored.
void FakeClock::setLocal(const QDateTime& local) {
    utc_ = QDateTime(local.date(), local.time(), Qt::UTC).addSecs(-offset_);
}

// A refused attempt is counted but leaves the phase and connectedHosts as they were.
platform::MaybeError FakeConnection::Connect() {
    ++connectCalls;
    if (connectError)
        return connectError;
    connectedHosts.append(QString::fromStdString(remoteHost()));
    state = Phase::Connecting;
    return std::nullopt;
}

// Hands over everything unread and empties the buffer, so a second call returns nothing until
// receive() adds more.
std::string FakeConnection::GetData() {
    return std::exchange(pending, QString()).toLatin1().toStdString();
}

void FakeConnection::Close() {
    ++closeCalls;
    state = Phase::Closed;
    pending.clear();
}

void FakeConnection::comeUp() {
    state = Phase::Connected;
    connectionUp();
}

// The text is stored before the signal so that a handler can read it at once. The signal carries
// the size of this piece alone: unread pieces of 3 and 4 characters announce 3, then 4, and
// GetData() returns all 7.
void FakeConnection::receive(const QString& data) {
    pending += data;
    dataArrival(data.size());
}

void FakeConnection::fail(const QString& reason) {
    state = Phase::Failed;
    failed(reason.toStdString());
}

// Unlike Close(), this keeps pending, so text that came before the close can still be read.
void FakeConnection::peerCloses() {
    state = Phase::PeerClosed;
    closedByPeer();
}

QString phaseName(platform::Connection::Phase phase) {
    using Phase = platform::Connection::Phase;
    switch (phase) {
    case Phase::Closed:
        return QStringLiteral("Closed");
    case Phase::Connecting:
        return QStringLiteral("Connecting");
    case Phase::Connected:
        return QStringLiteral("Connected");
    case Phase::PeerClosed:
        return QStringLiteral("PeerClosed");
    case Phase::Failed:
        return QStringLiteral("Failed");
    }
    return QString::number(int(phase));
}

// Days run from 1 for Monday to 7 for Sunday, as QLocale counts them; the C locale keeps the names
// English on every machine.
std::string FakeLocale::dayName(int dayOfWeek) const {
    return QLocale::c().dayName(dayOfWeek, QLocale::LongFormat).toStdString();
}

std::string FakeLocale::monthName(int month) const {
    return QLocale::c().monthName(month, QLocale::LongFormat).toStdString();
}

// Both %1 marks take the separator, and AP makes h a 12-hour value: 15:04:05 with ":" gives
// "3:04:05 PM".
std::string FakeLocale::longTimeText(int hour, int minute, int second) const {
    const QTime time(hour, minute, second);
    return time.toString(QStringLiteral("h%1mm%1ss AP").arg(QString::fromStdString(separator)))
        .toStdString();
}

std::optional<platform::LocaleInfo::DecimalSeparators> FakeLocale::decimalSeparators() const {
    if (failQueries)
        return std::nullopt;
    return DecimalSeparators{monetarySeparator, numericSeparator};
}

platform::ClockSetResult FakeClockSetter::setUtc(base::UtcTime utcTime) {
    const QDateTime utc = base::toQDateTime(utcTime);
    // Recorded before the outcome is chosen, so refused attempts appear in both lists too.
    calls.append(utc);
    callTimesMs.append(clock_.monotonicMs());
    switch (behaviour) {
    case platform::ClockSetResult::Set:
        clock_.setUtc(utc);
        return platform::ClockSetResult::set();
    case platform::ClockSetResult::NotSet:
        return platform::ClockSetResult::notSet();
    case platform::ClockSetResult::Refused:
        break;
    }
    return platform::ClockSetResult::refused(refusal.toStdString(), refusalCause);
}

void FakeClockSetter::requestUtc(base::UtcTime utc, platform::ClockSetAnswer answer) {
    if (!answersLater) {
        platform::ClockSetter::requestUtc(utc, std::move(answer));
        return;
    }
    // Kept as a distance from the clock, so time spent waiting is added on. Asked for 12:00:05 at
    // 12:00:00, it holds 5000; answered two seconds later, it sets 12:00:07.
    pendingOffsetMs_ = (utc - clock_.utcNow().utc()).count();
    pendingAnswer_ = std::move(answer);
}

void FakeClockSetter::requestAutomaticTimeOff(platform::ClockSetAnswer answer) {
    ++automaticTimeOffRequests;
    if (!automaticTimeSwitchable) {
        answer(platform::ClockSetResult::refused("Access denied"));
        return;
    }
    // Changed before the answer is given, so a retry made from inside the answer already succeeds.
    behaviour = platform::ClockSetResult::Set;
    refusalCause = platform::ClockSetResult::Cause::Other;
    answer(platform::ClockSetResult::set());
}

void FakeClockSetter::answer() {
    // Taken out before it is called, so a new request made within it is not overwritten. The
    // outcome follows behaviour as it stands now, not when the request was made.
    const platform::ClockSetAnswer answer = std::exchange(pendingAnswer_, {});
    answer(setUtc(clock_.utcNow().utc() + std::chrono::milliseconds(pendingOffsetMs_)));
}

platform::MaybeError FakeLogFiles::makeFolders(const std::string& folder) {
    ++folderMakes;
    if (folderError)
        return folderError;
    if (!QDir().mkpath(base::fromUtf8(folder)))
        return "Permission denied";
    return std::nullopt;
}

platform::LogFileSystem::Opened FakeLogFiles::openForAppend(const std::string& utf8Path) {
    const QString path = base::fromUtf8(utf8Path);
    ++opens;
    if (failedOpen)
        return *failedOpen;
    // Opening for append creates a missing file, so Missing here means the folder.
    if (!QFileInfo(path).absoluteDir().exists())
        return {NoHandle, Kind::Missing, "No such file or directory"};
    if (QFileInfo(path).isDir())
        return {NoHandle, Kind::Folder, "Is a directory"};
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return {NoHandle, Kind::Other, file->errorString().toStdString()};
    // Numbers are not reused after a close; files_ owns the open file until then.
    const Handle handle = next_++;
    files_[handle] = std::move(file);
    return {handle, openedKind.value_or(Kind::Regular), std::nullopt};
}

platform::LogFileSystem::Opened FakeLogFiles::openForReading(const std::string& utf8Path) {
    const QString path = base::fromUtf8(utf8Path);
    ++opens;
    if (failedOpen)
        return *failedOpen;
    if (openedKind && *openedKind != Kind::Regular)
        return {NoHandle, *openedKind, "Invalid argument"};
    if (!QFileInfo::exists(path))
        return {NoHandle, Kind::Missing, "No such file or directory"};
    if (QFileInfo(path).isDir())
        return {NoHandle, Kind::Folder, "Invalid argument"};
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return {NoHandle, Kind::Other, file->errorString().toStdString()};
    const Handle handle = next_++;
    files_[handle] = std::move(file);
    return {handle, Kind::Regular, std::nullopt};
}

platform::LogFileSystem::Read FakeLogFiles::read(Handle handle, char* into, std::int64_t size) {
    // A negative readStep means no limit; a step of 10 cuts a request for 4096 bytes to 10.
    const qint64 got =
        files_.at(handle)->read(into, readStep >= 0 ? std::min(qint64(size), readStep) : size);
    if (got < 0)
        return {0, files_.at(handle)->errorString().toStdString()};
    return {got, std::nullopt};
}

// Each limit can shorten the write, and a negative one is off. With 100 bytes from 40, a writeStep
// of 50 and a room of 20, wanted goes 60, 50, 20; room is then 0 and the next call reports the
// full disk.
platform::LogFileSystem::Written FakeLogFiles::write(Handle handle, std::string_view bytes,
                                                     std::int64_t from) {
    qint64 wanted = qint64(bytes.size()) - from;
    if (writeStep >= 0)
        wanted = std::min(wanted, writeStep);
    if (room >= 0)
        wanted = std::min(wanted, room);
    if (wanted == 0)
        return {0, base::toUtf8(diskFullReason)};
    QFile& file = *files_.at(handle);
    const qint64 written = file.write(bytes.data() + from, wanted);
    // Puts the bytes in the file now, so an entry the other writer appends through its own QFile
    // lands after them.
    file.flush();
    if (room >= 0)
        room -= written;
    if (++writes_ == otherWriterAfterWrite)
        otherWriterArrives(file.fileName());
    return {written, std::nullopt};
}

void FakeLogFiles::otherWriterArrives(const QString& path) {
    waitingPath_ = path;
    // While a lock is held the path just waits, and close() lets the entry through.
    if (lockHolder_ == NoHandle)
        otherWriterAppends();
}

void FakeLogFiles::otherWriterAppends() {
    QFile other(waitingPath_);
    if (other.open(QIODevice::WriteOnly | QIODevice::Append))
        other.write(otherWriterEntry);
    // An empty path means nobody is waiting, which stops a later close() from appending the entry
    // again.
    waitingPath_.clear();
}

platform::MaybeError FakeLogFiles::lockExclusive(Handle handle) {
    ++locks;
    if (lockError)
        return lockError;
    lockHolder_ = handle;
    return std::nullopt;
}

platform::LogFileSystem::Length FakeLogFiles::length(Handle handle) {
    if (lengthError)
        return {0, lengthError};
    return {files_.at(handle)->size(), std::nullopt};
}

platform::MaybeError FakeLogFiles::truncate(Handle handle, std::int64_t length) {
    truncations.append(length);
    if (truncateError)
        return truncateError;
    files_.at(handle)->resize(length);
    return std::nullopt;
}

platform::MaybeError FakeLogFiles::close(Handle handle) {
    // Destroying the QFile closes it, before a waiting writer gets its turn. The handle is gone
    // even when closeError is returned.
    files_.erase(handle);
    if (handle == lockHolder_) {
        lockHolder_ = NoHandle;
        if (!waitingPath_.isEmpty())
            otherWriterAppends();
    }
    return closeError;
}

} // namespace quellmoor::fakes
