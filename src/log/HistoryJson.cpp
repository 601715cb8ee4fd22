#include "HistoryJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <variant>

namespace quellmoor::log {

namespace {
using Json = nlohmann::json;

// Whole milliseconds that a double holds exactly.
constexpr double LargestExactInteger = 9007199254740992.0;
// Deeper nesting than any reader of this history has ever taken: such a line is refused, as
// it always was.
constexpr std::size_t DeepestNesting = 1024;

// A top-level value: what a key of the history can hold, or something nested.
struct Nested {};
using Value = std::variant<std::monostate, bool, double, std::string, Nested>; // monostate: null

// Reads one JSON object and keeps its top-level scalars by key, the last of a key given twice;
// what is nested is only checked. No document is built, so a line costs no more than its
// length, however it nests.
class TopLevelReader : public nlohmann::json_sax<Json> {
public:
    std::map<std::string, Value, std::less<>> values;

    bool null() override { return keep(std::monostate{}); }
    bool boolean(bool value) override { return keep(value); }
    bool number_integer(number_integer_t value) override { return keep(double(value)); }
    bool number_unsigned(number_unsigned_t value) override { return keep(double(value)); }
    // A number too large for a double, or so small that it comes to zero, is no number here.
    bool number_float(number_float_t value, const string_t& text) override {
        if (!std::isfinite(value) || (value == 0 && lostToZero(text)))
            return false;
        return keep(value);
    }
    bool string(string_t& value) override { return keep(std::move(value)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return enter(true); }
    bool key(string_t& value) override {
        if (depth_ == 1)
            key_ = std::move(value);
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(false); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    static bool lostToZero(const std::string& text) {
        for (const char c : text) {
            if (c == 'e' || c == 'E')
                break;
            if (c >= '1' && c <= '9')
                return true;
        }
        return false;
    }
    bool keep(Value value) {
        if (depth_ == 0)
            return false; // not an object
        if (depth_ == 1)
            values[key_] = std::move(value);
        return true;
    }
    bool enter(bool object) {
        if (depth_ == 0 && !object)
            return false;
        if (depth_ == 1)
            values[key_] = Nested{};
        return ++depth_ <= DeepestNesting;
    }
    bool leave() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    std::string key_;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<unsigned> hexUnit(std::string_view text) {
    if (text.size() < 4)
        return std::nullopt;
    unsigned unit = 0;
    for (const char c : text.substr(0, 4)) {
        const int digit = isDigit(c)               ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0)
            return std::nullopt;
        unit = unit * 16 + unsigned(digit);
    }
    return unit;
}

bool isHighSurrogate(unsigned unit) {
    return unit >= 0xd800 && unit <= 0xdbff;
}
bool isSurrogate(unsigned unit) {
    return unit >= 0xd800 && unit <= 0xdfff;
}

// The line as strict JSON, where the history's readers have always been lenient: control
// characters inside strings are escaped; an escape of a plain character is that character;
// a surrogate escape without its pair, which no UTF-8 holds, is U+FFFD; a number with
// nothing before or after its point has a zero there. Nothing for a line with a zero byte
// outside a string: the JSON reader would take it for the line's end.
class StrictJson {
public:
    static std::optional<std::string> of(std::string_view line) {
        StrictJson strict(line);
        while (strict.at_ < line.size()) {
            if (!strict.step())
                return std::nullopt;
        }
        return std::move(strict.out_);
    }

private:
    explicit StrictJson(std::string_view line) : line_(line) { out_.reserve(line.size()); }

    bool step() {
        const char c = line_[at_];
        const auto byte = static_cast<unsigned char>(c);
        if (inString_)
            return stringStep(c, byte);
        if (byte == 0)
            return false;
        if (c == '"')
            inString_ = true;
        if (c == '.')
            return point();
        out_ += c;
        ++at_;
        return true;
    }

    bool stringStep(char c, unsigned char byte) {
        if (c == '\\')
            return escape();
        if (c == '"')
            inString_ = false;
        if (byte < 0x20)
            escapeUnit(byte);
        else
            out_ += c;
        ++at_;
        return true;
    }

    bool escape() {
        if (at_ + 1 >= line_.size()) {
            out_ += '\\';
            ++at_;
            return true;
        }
        const char next = line_[at_ + 1];
        if (next == 'u')
            return unicodeEscape();
        constexpr std::string_view Known = "\"\\/bfnrt";
        const auto byte = static_cast<unsigned char>(next);
        if (Known.find(next) != std::string_view::npos || byte >= 0x80)
            out_.append(line_.substr(at_, 2));
        else if (byte < 0x20)
            escapeUnit(byte);
        else
            out_ += next;
        at_ += 2;
        return true;
    }

    bool unicodeEscape() {
        const std::optional<unsigned> unit = hexUnit(line_.substr(at_ + 2));
        if (!unit || !isSurrogate(*unit)) {
            out_.append(line_.substr(at_, 2));
            at_ += 2;
            return true;
        }
        const std::string_view after = line_.substr(at_ + 6);
        const std::optional<unsigned> low = after.size() >= 6 && after.substr(0, 2) == "\\u"
                                                ? hexUnit(after.substr(2))
                                                : std::nullopt;
        if (isHighSurrogate(*unit) && low && isSurrogate(*low) && !isHighSurrogate(*low)) {
            out_.append(line_.substr(at_, 12));
            at_ += 12;
            return true;
        }
        out_ += "\\ufffd";
        at_ += 6;
        return true;
    }

    void escapeUnit(unsigned char byte) {
        constexpr char Hex[] = "0123456789abcdef";
        out_ += "\\u00";
        out_ += Hex[byte >> 4];
        out_ += Hex[byte & 0xf];
    }

    // Does the number before the point end in its exponent or its fraction?
    bool pastTheWhole() const {
        std::size_t end = out_.size();
        while (end > 0 && isDigit(out_[end - 1]))
            --end;
        if (end > 0 && (out_[end - 1] == '+' || out_[end - 1] == '-'))
            --end;
        return end > 0 && (out_[end - 1] == 'e' || out_[end - 1] == 'E' || out_[end - 1] == '.');
    }

    bool point() {
        const bool digitBefore = !out_.empty() && isDigit(out_.back()) && !pastTheWhole();
        const bool digitAfter = at_ + 1 < line_.size() && isDigit(line_[at_ + 1]);
        if (digitBefore && !digitAfter) {
            ++at_; // "1." is 1
            return true;
        }
        if (!digitBefore && digitAfter)
            out_ += '0'; // ".5" is 0.5
        out_ += '.';
        ++at_;
        return true;
    }

    std::string_view line_;
    std::string out_;
    std::size_t at_ = 0;
    bool inString_ = false;
};

bool hasRawControl(std::string_view line) {
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

bool mayBeLenient(std::string_view line) {
    return line.find_first_of("\\.") != std::string_view::npos;
}

bool parse(std::string_view line, TopLevelReader* reader) {
    return Json::sax_parse(line, reader, Json::input_format_t::json, true);
}

const Value* member(const TopLevelReader& reader, std::string_view key) {
    const auto found = reader.values.find(key);
    return found == reader.values.end() ? nullptr : &found->second;
}

// A whole number of milliseconds, or null where nullAllowed.
bool readMs(const Value* value, bool nullAllowed, std::optional<std::int64_t>* out) {
    if (value && std::holds_alternative<std::monostate>(*value) && nullAllowed) {
        *out = std::nullopt;
        return true;
    }
    const double* number = value ? std::get_if<double>(value) : nullptr;
    if (!number || std::floor(*number) != *number || std::fabs(*number) > LargestExactInteger)
        return false;
    *out = std::int64_t(*number);
    return true;
}

bool readText(const Value* value, std::string* out) {
    const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
    if (!text)
        return false;
    *out = *text;
    return true;
}

bool readFlag(const Value* value, bool* out) {
    const bool* flag = value ? std::get_if<bool>(value) : nullptr;
    if (!flag)
        return false;
    *out = *flag;
    return true;
}

std::optional<HistoryJsonFields> fieldsOf(const TopLevelReader& reader) {
    HistoryJsonFields fields;
    std::optional<std::int64_t> uncertainty;
    if (!readText(member(reader, "utc"), &fields.utc) ||
        !readText(member(reader, "server"), &fields.server) ||
        !readText(member(reader, "outcome"), &fields.outcome) ||
        !readFlag(member(reader, "clock_set"), &fields.clockSet) ||
        !readMs(member(reader, "offset_ms"), true, &fields.offsetMs) ||
        !readMs(member(reader, "uncertainty_ms"), false, &uncertainty) ||
        !readMs(member(reader, "round_trip_ms"), true, &fields.roundTripMs))
        return std::nullopt;
    fields.uncertaintyMs = *uncertainty;
    return fields;
}
} // namespace

std::string jsonQuoted(std::string_view utf8) {
    return Json(std::string(utf8)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<HistoryJsonFields> historyJsonFieldsOf(std::string_view line) {
    TopLevelReader reader;
    if (!hasRawControl(line) && parse(line, &reader))
        return fieldsOf(reader);
    if (!hasRawControl(line) && !mayBeLenient(line))
        return std::nullopt;
    const std::optional<std::string> strict = StrictJson::of(line);
    TopLevelReader again;
    if (!strict || !parse(*strict, &again))
        return std::nullopt;
    return fieldsOf(again);
}

} // namespace quellmoor::log
