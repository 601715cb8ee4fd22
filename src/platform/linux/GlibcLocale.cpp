#include "GlibcLocale.h"

#include "platform/VisibleText.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace quellmoor::platform {

struct GlibcLocale::Handle {
    locale_t locale = nullptr;
    ~Handle() {
        if (locale)
            freelocale(locale);
    }
};

namespace {
constexpr char DefaultSeparator[] = ":";
constexpr char DefaultAmPmFormat[] = "%I:%M:%S %p";
constexpr char DefaultTimeFormat[] = "%H:%M:%S";
constexpr size_t TimeTextBufferSize = 256;
constexpr int DaysPerWeek = 7;
constexpr int MonthsPerYear = 12;
constexpr int HoursPerDay = 24;
constexpr int MinutesPerHour = 60;
constexpr int SecondsPerMinute = 60;

// One strftime conversion: '%', flags, width, an E or O modifier, then its letter.
struct Conversion {
    qsizetype start = 0;
    qsizetype end = 0; // one past the letter
    char letter = 0;
};

bool isOneOf(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

QList<Conversion> conversionsIn(const QByteArray& format) {
    QList<Conversion> found;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        qsizetype j = i + 1;
        while (j < format.size() && isOneOf(format[j], "_-0^#"))
            ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            ++j;
        if (j < format.size() && (format[j] == 'E' || format[j] == 'O'))
            ++j;
        if (j >= format.size())
            break;
        found.append({i, j + 1, format[j]});
        i = j;
    }
    return found;
}

bool isTimeOfDay(int hour, int minute, int second) {
    return hour >= 0 && hour < HoursPerDay && minute >= 0 && minute < MinutesPerHour &&
           second >= 0 && second < SecondsPerMinute;
}

bool isHour(char letter) {
    return isOneOf(letter, "HIkl");
}

QByteArray expanded(const QByteArray& format, const QByteArray& amPmFormat) {
    QByteArray result;
    qsizetype copied = 0;
    for (const Conversion& c : conversionsIn(format)) {
        QByteArray replacement;
        switch (c.letter) {
        case 'T':
        case 'X':
            replacement = DefaultTimeFormat;
            break;
        case 'R':
            replacement = "%H:%M";
            break;
        case 'r':
            replacement = amPmFormat.isEmpty() ? QByteArray(DefaultAmPmFormat) : amPmFormat;
            break;
        default:
            continue;
        }
        result += format.mid(copied, c.start - copied) + replacement;
        copied = c.end;
    }
    return result + format.mid(copied);
}

// Drops %Z and %z with one run of blanks beside them, the one before when there is one.
QByteArray withoutZone(QByteArray format) {
    const QList<Conversion> conversions = conversionsIn(format);
    for (auto it = conversions.crbegin(); it != conversions.crend(); ++it) {
        if (it->letter != 'Z' && it->letter != 'z')
            continue;
        qsizetype from = it->start;
        qsizetype to = it->end;
        while (from > 0 && format[from - 1] == ' ')
            --from;
        if (from == it->start)
            while (to < format.size() && format[to] == ' ')
                ++to;
        format.remove(from, to - from);
    }
    return format.trimmed();
}

QByteArray withSeconds(QByteArray format) {
    const QList<Conversion> conversions = conversionsIn(format);
    auto has = [&](char letter) {
        return std::any_of(conversions.begin(), conversions.end(),
                           [letter](const Conversion& c) { return c.letter == letter; });
    };
    if (has('S'))
        return format;
    auto minute = std::find_if(conversions.begin(), conversions.end(),
                               [](const Conversion& c) { return c.letter == 'M'; });
    if (minute == conversions.end())
        return DefaultTimeFormat;
    QByteArray separator = GlibcLocale::separatorOf(format);
    if (separator.isEmpty())
        separator = DefaultSeparator;
    // The seconds take the minutes' flags and modifier, e.g. %OM gives %OS.
    QByteArray seconds = format.mid(minute->start, minute->end - minute->start);
    seconds.back() = 'S';
    format.insert(minute->end, separator + seconds);
    return format;
}
} // namespace

GlibcLocale::GlibcLocale() : handle_(std::make_unique<Handle>()) {
    handle_->locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (!handle_->locale)
        handle_->locale = newlocale(LC_ALL_MASK, "C", nullptr);
}

GlibcLocale::GlibcLocale(const QByteArray& localeName) : handle_(std::make_unique<Handle>()) {
    handle_->locale = newlocale(LC_ALL_MASK, localeName.constData(), nullptr);
}

GlibcLocale::~GlibcLocale() = default;

bool GlibcLocale::isValid() const {
    return handle_->locale != nullptr;
}

QByteArray GlibcLocale::item(int nlItem) const {
    if (!isValid())
        return {};
    return QByteArray(nl_langinfo_l(nl_item(nlItem), handle_->locale));
}

QString GlibcLocale::decode(const QByteArray& localeText) const {
    const QByteArray codeset = item(CODESET);
    if (codeset == "UTF-8" || localeText.isEmpty())
        return QString::fromUtf8(localeText);
    iconv_t converter = iconv_open("UTF-8", codeset.constData());
    if (converter == iconv_t(-1))
        return QString::fromLatin1(localeText);
    QByteArray in = localeText;
    // No character grows past four bytes in UTF-8.
    QByteArray out(localeText.size() * 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t converted = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (converted == size_t(-1))
        return QString::fromLatin1(localeText);
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

// The locale's data is text from outside the program, as a server's reply is: whoever wrote
// the locale source may have put a line break or an escape sequence into a name, which would
// split a log entry or act on a terminal.
std::string GlibcLocale::shown(const QByteArray& localeText) const {
    return VisibleText::visible(decode(localeText)).toStdString();
}

std::string GlibcLocale::characterSet() const {
    return item(CODESET).toStdString();
}

std::string GlibcLocale::dayName(int dayOfWeek) const {
    if (dayOfWeek < 1 || dayOfWeek > DaysPerWeek)
        return {};
    // DAY_1 is Sunday; ours start on Monday.
    return shown(item(DAY_1 + dayOfWeek % DaysPerWeek));
}

std::string GlibcLocale::monthName(int month) const {
    if (month < 1 || month > MonthsPerYear)
        return {};
    return shown(item(MON_1 + month - 1));
}

const GlibcLocale::TimeFormats& GlibcLocale::timeFormats() const {
    const char* rawTime = isValid() ? nl_langinfo_l(T_FMT, handle_->locale) : "";
    const char* rawAmPm = isValid() ? nl_langinfo_l(T_FMT_AMPM, handle_->locale) : "";
    if (!timeFormats_ || timeFormats_->rawTimeFormat != rawTime ||
        timeFormats_->rawAmPmFormat != rawAmPm) {
        QByteArray longFormat = timeOfDayFormat(rawTime, rawAmPm);
        std::string separator = shown(fieldSeparatorOf(longFormat));
        timeFormats_ =
            TimeFormats{rawTime, rawAmPm, std::move(longFormat),
                        separator.empty() ? std::string(DefaultSeparator) : std::move(separator)};
    }
    return *timeFormats_;
}

QByteArray GlibcLocale::longTimeFormat() const {
    return timeFormats().longTimeFormat;
}

std::string GlibcLocale::timeSeparator() const {
    return timeFormats().separator;
}

std::string GlibcLocale::longTimeText(int hour, int minute, int second) const {
    if (!isValid() || !isTimeOfDay(hour, minute, second))
        return {};
    std::tm fields{};
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_mday = 1;
    fields.tm_year = 70;
    fields.tm_isdst = -1;
    char text[TimeTextBufferSize];
    const size_t length = strftime_l(text, sizeof text, timeFormats().longTimeFormat.constData(),
                                     &fields, handle_->locale);
    return shown(QByteArray(text, qsizetype(length)));
}

std::optional<LocaleInfo::DecimalSeparators> GlibcLocale::decimalSeparators() const {
    if (!isValid())
        return std::nullopt;
    return DecimalSeparators{shown(item(MON_DECIMAL_POINT)), shown(item(RADIXCHAR))};
}

QByteArray GlibcLocale::timeOfDayFormat(const QByteArray& timeFormat,
                                        const QByteArray& amPmFormat) {
    const QByteArray format = withoutZone(expanded(timeFormat, amPmFormat));
    const QList<Conversion> conversions = conversionsIn(format);
    if (std::none_of(conversions.begin(), conversions.end(),
                     [](const Conversion& c) { return isHour(c.letter); }))
        return DefaultTimeFormat;
    return withSeconds(format);
}

QByteArray GlibcLocale::separatorOf(const QByteArray& format) {
    const QList<Conversion> conversions = conversionsIn(format);
    for (qsizetype i = 0; i + 1 < conversions.size(); ++i) {
        if (isHour(conversions[i].letter) && conversions[i + 1].letter == 'M')
            return format.mid(conversions[i].end, conversions[i + 1].start - conversions[i].end);
    }
    return {};
}

QByteArray GlibcLocale::fieldSeparatorOf(const QByteArray& format) {
    const QList<Conversion> conversions = conversionsIn(format);
    auto textBetween = [&](qsizetype i) {
        return format.mid(conversions[i].end, conversions[i + 1].start - conversions[i].end);
    };
    for (qsizetype i = 0; i + 2 < conversions.size(); ++i) {
        if (isHour(conversions[i].letter) && conversions[i + 1].letter == 'M' &&
            conversions[i + 2].letter == 'S' && textBetween(i) == textBetween(i + 1))
            return textBetween(i);
    }
    return {};
}

} // namespace quellmoor::platform
