#include "SettimeClockSetter.h"

#include "base/QtTextBridge.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"
#include "platform/VisibleText.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace quellmoor::platform {

namespace {
constexpr qint64 MsPerSecond = 1000;
constexpr long NsPerMs = 1'000'000;
} // namespace

ClockSetResult SettimeClockSetter::setUtc(const QDateTime& utc) {
    if (!utc.isValid())
        return ClockSetResult::refused(base::qtText(base::tr(PlatformTexts::InvalidClockValue)));
    const qint64 ms = utc.toMSecsSinceEpoch();
    timespec value{};
    value.tv_sec = time_t(ms / MsPerSecond);
    value.tv_nsec = long(ms % MsPerSecond) * NsPerMs;
    if (value.tv_nsec < 0) {
        --value.tv_sec;
        value.tv_nsec += MsPerSecond * NsPerMs;
    }
    if (clock_settime(CLOCK_REALTIME, &value) != 0)
        return ClockSetResult::refused(
            VisibleText::visible(QString::fromLocal8Bit(std::strerror(errno))));
    return ClockSetResult::set();
}

} // namespace quellmoor::platform
