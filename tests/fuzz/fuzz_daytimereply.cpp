// The reading of a Daytime reply, over any bytes a server may send: a time comes only from a
// well-formed reply and is the time that reply names; what the log keeps of it is printable.

#include "FuzzCheck.h"
#include "ReplyOracle.h"

#include "sync/DaytimeReply.h"

namespace {
void checkReading(const QString& netTime, const QDate& today) {
    const std::optional<QDateTime> value = DaytimeReply::readUtc(netTime, today);
    if (!value)
        return;
    const std::optional<QDateTime> expected = ReplyOracle::wellFormedUtc(netTime, today);
    FUZZ_REQUIRE(expected.has_value(), "a time from a reply that is not well formed: " + netTime);
    FUZZ_REQUIRE(value->isValid() && value->timeSpec() == Qt::UTC, netTime);
    FUZZ_REQUIRE(*value == *expected, value->toString(Qt::ISODate) + " for " + netTime);
}

void checkPrintable(const QString& netTime) {
    const QString kept = DaytimeReply::printable(netTime);
    FUZZ_REQUIRE(kept.size() <= 48, kept);
    qsizetype from = 0;
    for (QChar c : kept) {
        FUZZ_REQUIRE(c.unicode() >= 0x20 && c.unicode() <= 0x7E, kept);
        from = netTime.indexOf(c, from);
        FUZZ_REQUIRE(from >= 0, "not taken from the reply, in order: " + kept);
        ++from;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One character per byte, as the connection hands the reply over.
    const QString netTime =
        QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    checkReading(netTime, QDate(2026, 12, 18));
    checkReading(netTime, QDate(2099, 6, 30)); // the century turns nearby
    checkPrintable(netTime);
    return 0;
}
