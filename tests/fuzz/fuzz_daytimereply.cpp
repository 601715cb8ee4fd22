// The reading of a Daytime reply, over any bytes a server may send and any point a reply
// may be cut at: a time comes from a reply exactly when it is usable (well formed, not called
// unhealthy by its server, not dated before the earliest day) and is the time that reply
// names, its century chosen by the reply and the earliest day alone; what the log keeps of
// it is printable and reads back to the reply.

#include "FuzzCheck.h"
#include "ReplyOracle.h"

#include "base/QtTimeBridge.h"
#include "sync/DaytimeReply.h"

#include <QRegularExpression>

using namespace quellmoor::sync;

namespace {
// The reply's characters are its bytes, one each.
std::string replyBytes(const QString& reply) {
    return reply.toLatin1().toStdString();
}

QString shownReply(const QString& reply) {
    return QString::fromLatin1(DaytimeReply::printable(replyBytes(reply)));
}

// Past this many characters a cut no longer changes the reading of any layout a server
// sends; longer inputs are still read whole.
constexpr qsizetype CutsUpTo = 96;

void checkReading(const QString& netTime, const QDate& earliest) {
    const std::optional<quellmoor::base::DateTime> read =
        DaytimeReply::readUtc(replyBytes(netTime), quellmoor::base::toYearMonthDay(earliest));
    const std::optional<QDateTime> value =
        read ? std::optional(quellmoor::base::toQDateTime(read->utc())) : std::nullopt;
    const std::optional<QDateTime> expected = ReplyOracle::usableUtc(netTime, earliest);
    FUZZ_REQUIRE(value.has_value() || !expected.has_value(), "a usable reply not used: " + netTime);
    if (!value)
        return;
    FUZZ_REQUIRE(expected.has_value(), "a time from a reply that is not usable: " + netTime);
    FUZZ_REQUIRE(value->isValid() && value->timeSpec() == Qt::UTC, netTime);
    FUZZ_REQUIRE(*value == *expected, value->toString(Qt::ISODate) + " for " + netTime);
}

void checkReadingCutAnywhere(const QString& netTime, const QDate& earliest) {
    for (qsizetype length = 0; length < std::min(netTime.size(), CutsUpTo); ++length)
        checkReading(netTime.left(length), earliest);
    checkReading(netTime, earliest);
}

// The shown text read back: \\ is a backslash, \xHH the byte HH, anything else itself.
std::optional<QString> readBack(const QString& shown) {
    static const QRegularExpression Escape(QStringLiteral("\\\\(\\\\|x[0-9a-f]{2})"));
    QString text;
    qsizetype from = 0;
    while (from < shown.size()) {
        const qsizetype at = shown.indexOf(u'\\', from);
        if (at < 0) {
            text += shown.mid(from);
            break;
        }
        const QRegularExpressionMatch match =
            Escape.match(shown, at, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        text += shown.mid(from, at - from);
        text += match.captured(1) == u'\\' ? QChar(u'\\')
                                           : QChar(match.captured(1).mid(1).toUShort(nullptr, 16));
        from = match.capturedEnd();
    }
    return text;
}

// Printable ASCII only, at most 48 characters, and it reads back to the reply's beginning,
// as much of it as there was room for.
void checkPrintable(const QString& netTime) {
    const QString kept = shownReply(netTime);
    FUZZ_REQUIRE(kept.size() <= 48, kept);
    for (QChar c : kept)
        FUZZ_REQUIRE(c.unicode() >= 0x20 && c.unicode() <= 0x7E, kept);
    const std::optional<QString> original = readBack(kept);
    FUZZ_REQUIRE(original.has_value(), "not read back: " + kept);
    FUZZ_REQUIRE(netTime.startsWith(*original), "not the reply's beginning: " + kept);
    if (original->size() < netTime.size()) {
        const QString next = QString::fromLatin1(
            DaytimeReply::printable(replyBytes(netTime.mid(original->size(), 1)), 4));
        FUZZ_REQUIRE(kept.size() + next.size() > 48, "cut short with room left: " + kept);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One character per byte, as the connection hands the reply over.
    const QString netTime =
        QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    checkReadingCutAnywhere(netTime, QDate(2026, 12, 18));
    checkReadingCutAnywhere(netTime, QDate(2099, 6, 30)); // the century turns a year on
    checkReadingCutAnywhere(netTime, QDate(2000, 2, 29)); // a day that recurs only every 400 years
    checkPrintable(netTime);
    return 0;
}
