/*
 * Turns the process's arguments into a CommandLine: an action to take, the options of a sync, or
 * an error text. argumentsOf() first replaces the bytes that decode to nothing, then parse() has
 * an ArgumentReader collect everything into a Parsed without stopping at the first mistake, and
 * only afterwards judges the whole. One option table feeds both the lookup of names and the help
 * text, so the two agree. The judging runs in a fixed order: unreadable options, help, version,
 * stray arguments, history, servers, and last the sync options. Text taken from the arguments
 * passes through visible() on its way into an error.
 */
#include "CommandLine.h"

#include "AppTexts.h"
#include "base/Placeholders.h"
#include "platform/VisibleTextUtf8.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace quellmoor::app {

using sync::ServerTable::ServerProblem;

namespace {
// An echoed argument is cut to this many characters (UTF-16 units, as the names are counted
// elsewhere), so that a huge one stays readable.
constexpr std::size_t EchoMaxLength = 64;

// A character beyond U+FFFF takes a surrogate pair in UTF-16, hence two units.
std::size_t utf16Units(char32_t code) {
    return code > 0xFFFF ? 2 : 1;
}

// The text cut to at most `units` UTF-16 units, never inside a character; the text is UTF-8
// already (argumentsOf() made it so) and a byte that starts no character counts as one unit.
std::string_view leftUnits(std::string_view text, std::size_t units, bool* cut) {
    std::size_t at = 0;
    std::size_t counted = 0;
    while (at < text.size()) {
        const auto character = platform::VisibleText::utf8::decodeAt(text, at);
        const std::size_t length = character.length == 0 ? 1 : character.length;
        const std::size_t more = character.length == 0 ? 1 : utf16Units(character.code);
        // The whole character must fit: after 63 letters a two-unit character would make 65, so
        // with a limit of 64 the text ends at 63 and counts as cut. Exactly 64 letters are kept
        // whole and are not cut.
        if (counted + more > units)
            break;
        counted += more;
        at += length;
    }
    *cut = at < text.size();
    // A view into the caller's text, valid only as long as that text is.
    return text.substr(0, at);
}

// An argument as it may be echoed: no control character in it acts on the terminal, and a
// long one is cut short.
std::string echoed(std::string_view text) {
    // The cut comes before visible(), so the limit counts the argument's own characters and not
    // what visible() makes of them.
    bool cut = false;
    const std::string shown = platform::VisibleText::visible(leftUnits(text, EchoMaxLength, &cut));
    return cut ? shown + "..." : shown;
}

// The switch has no default, so that a compiler can warn of a new problem left out of it. None
// shares the general text with BadName, which also covers a refusal that set no problem.
std::string_view reasonFor(ServerProblem problem) {
    switch (problem) {
    case ServerProblem::Empty:
        return CommandLineTexts::EmptyHost;
    case ServerProblem::ControlCharacter:
        return CommandLineTexts::ControlCharacter;
    case ServerProblem::BadPort:
        return CommandLineTexts::BadPort;
    case ServerProblem::BareIpv6:
        return CommandLineTexts::BareIpv6;
    case ServerProblem::BadIpv6:
        return CommandLineTexts::BadIpv6;
    case ServerProblem::NameTooLong:
        return CommandLineTexts::NameTooLong;
    case ServerProblem::LabelTooLong:
        return CommandLineTexts::LabelTooLong;
    case ServerProblem::None:
    case ServerProblem::BadName:
        break;
    }
    return CommandLineTexts::BadName;
}

enum class Option { Version, Help, Sync, Precise, DryRun, Server, History };

// One option the command line takes: its names (a letter is a short one) and, for an option
// that takes a value, the value's name in the help.
struct OptionDefinition {
    Option option;
    std::vector<std::string_view> names;
    std::string_view description;
    // Empty for an option that takes no value; the reader and the help both decide by this.
    std::string_view valueName;
};

// In the order the help lists them.
const std::vector<OptionDefinition>& optionTable() {
    // Built on the first call and kept until the program ends, so the pointers that optionNamed()
    // hands out stay valid. An option added here with a value also needs its case in takeValue(),
    // which drops the values of options it does not know.
    static const std::vector<OptionDefinition> table{
        {Option::Version, {"v", "version"}, CommandLineTexts::VersionDescription, {}},
        {Option::Help, {"h", "help"}, CommandLineTexts::HelpDescription, {}},
        {Option::Sync, {"sync"}, CommandLineTexts::SyncDescription, {}},
        {Option::Precise, {"precise"}, CommandLineTexts::PreciseDescription, {}},
        {Option::DryRun, {"dry-run"}, CommandLineTexts::DryRunDescription, {}},
        {Option::Server,
         {"server"},
         CommandLineTexts::ServerDescription,
         CommandLineTexts::ServerValueName},
        {Option::History, {"history"}, CommandLineTexts::HistoryDescription, {}},
    };
    return table;
}

// The name comes without its dashes, and they play no part in the match: "--v" finds the same
// entry as "-v". Null when no option has the name.
const OptionDefinition* optionNamed(std::string_view name) {
    for (const OptionDefinition& definition : optionTable()) {
        const auto& names = definition.names;
        if (std::find(names.begin(), names.end(), name) != names.end())
            return &definition;
    }
    return nullptr;
}

// The help's column of option names: "-h, --help", "--server <host[:port]>".
std::string namesColumn(const OptionDefinition& option) {
    std::string column;
    for (const std::string_view name : option.names) {
        if (!column.empty())
            column += ", ";
        column += name.size() == 1 ? "-" : "--";
        column += name;
    }
    if (!option.valueName.empty())
        column += " <" + std::string(option.valueName) + ">";
    return column;
}

// Compares plain characters and asks no locale; std::isspace would be undefined for the negative
// char values that UTF-8 bytes can have.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One option's lines of the help: the description wrapped to 79 columns beside its names,
// broken at the last blank that fits.
std::string helpLines(const std::string& names, std::size_t namesWidth,
                      std::string_view description) {
    constexpr std::string_view Indentation = "  ";
    // What is left for the description after the indentation, the names and one space: a
    // namesWidth of 23 leaves 79 - (2 + 23 + 1) = 53 columns. The subtraction is unsigned, so
    // namesWidth must stay well below 76; fullHelpText() caps it at 50.
    const std::size_t widest = 79 - (Indentation.size() + namesWidth + 1);
    std::size_t namesAt = 0;
    // Hands out the names in pieces of at most namesWidth, one for each line, then empty strings
    // once they are used up. The min() keeps substr() from throwing when namesAt has reached the
    // end.
    const auto nextNames = [&] {
        std::string section = names.substr(std::min(namesAt, names.size()), namesWidth);
        namesAt += section.size();
        return section;
    };
    // Only ever lengthens the text; the max() keeps resize() from cutting it.
    const auto padded = [&](std::string text) {
        text.resize(std::max(text.size(), namesWidth), ' ');
        return text;
    };
    constexpr std::size_t None = std::string_view::npos;
    std::string text;
    std::size_t lineStart = 0;
    std::size_t lastBlank = None;
    std::size_t column = 0;
    const std::size_t length = description.size();
    for (std::size_t i = 0; i < length; ++i) {
        ++column;
        const char c = description[i];
        if (isBlank(c))
            lastBlank = i;
        std::size_t breakAt = None;
        std::size_t nextLineStart = 0;
        // The line is one column too long and has a blank to break at. The blank itself is
        // dropped, and the characters after it are read again as part of the next line.
        if (column > widest && lastBlank != None) {
            breakAt = lastBlank;
            nextLineStart = lastBlank + 1;
        } else if ((column > widest - 1 && lastBlank == None) || i == length - 1) {
            // Either a word without a blank has filled the line and is split right after this
            // character, or the description ends here and its last character still belongs to the
            // line.
            breakAt = i + 1;
            nextLineStart = i + 1;
        } else if (c == '\n') {
            breakAt = i;
            nextLineStart = i + 1;
        }
        if (breakAt == None)
            continue;
        text += std::string(Indentation) + padded(nextNames()) + ' ';
        text += std::string(description.substr(lineStart, breakAt - lineStart)) + '\n';
        column = 0;
        lastBlank = None;
        lineStart = nextLineStart;
        if (lineStart < length && isBlank(description[lineStart]))
            ++lineStart; // no line starts with a blank
        i = lineStart;
    }
    // Names longer than their column may need more lines than the description did; the rest goes
    // on lines of its own.
    while (namesAt < names.size())
        text += std::string(Indentation) + nextNames() + '\n';
    return text;
}

std::string fullHelpText() {
    std::size_t namesWidth = 0;
    for (const OptionDefinition& definition : optionTable())
        namesWidth = std::max(namesWidth, namesColumn(definition).size());
    // One column more than the longest names, the same for every option so that the descriptions
    // line up, but never over 50, which leaves them at least 26 columns.
    namesWidth = std::min<std::size_t>(50, namesWidth + 1);
    std::string text = std::string(CommandLineTexts::UsagePrefix) +
                       std::string(ApplicationTexts::ExecutableName) + " [options]\n" +
                       std::string(CommandLineTexts::Description) + "\n\nOptions:\n";
    for (const OptionDefinition& definition : optionTable())
        text += helpLines(namesColumn(definition), namesWidth, definition.description);
    return text + std::string(CommandLineTexts::ExitStatuses);
}

// What the arguments say, before it is judged: the options found, in order, their values,
// the other arguments, and what could not be read.
struct Parsed {
    std::vector<Option> found;
    std::vector<std::string> serverValues;
    std::vector<std::string> positional;
    std::vector<std::string> unknownNames;
    // A value missing or one given where none is taken; the last one said wins.
    std::string valueError;

    bool isSet(Option option) const {
        return std::find(found.begin(), found.end(), option) != found.end();
    }
    // To be asked only when hasProblem() says so: with nothing wrong it would still return the
    // text for unknown options, with no names in it. A value error hides the unknown names.
    std::string error() const {
        if (!valueError.empty())
            return valueError;
        if (unknownNames.size() == 1)
            return base::fillPlaceholders(CommandLineTexts::UnknownOption, unknownNames.front());
        std::string names;
        for (const std::string& name : unknownNames)
            names += (names.empty() ? "" : ", ") + name;
        return base::fillPlaceholders(CommandLineTexts::UnknownOptions, names);
    }
};

// Good for one read(), which moves the result out. It keeps a reference to the arguments, so they
// must outlive it.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    Parsed read() {
        bool onlyPositional = false;
        // The program's name comes first.
        for (at_ = 1; at_ < arguments_.size(); ++at_) {
            const std::string& argument = arguments_[at_];
            // An empty argument and a lone "-" are too short to be options and count as
            // positional, as does everything after "--".
            if (onlyPositional || argument.size() < 2 || argument[0] != '-')
                parsed_.positional.push_back(argument);
            else if (argument == "--")
                onlyPositional = true;
            else if (argument[1] == '-')
                readLong(argument);
            else
                readShorts(argument);
        }
        return std::move(parsed_);
    }

private:
    // Notes the name either as an option found or as an unknown one, so reading can go on and a
    // single error can list all the unknown names.
    const OptionDefinition* found(const std::string& name) {
        const auto* option = optionNamed(name);
        if (option)
            parsed_.found.push_back(option->option);
        else
            parsed_.unknownNames.push_back(name);
        return option;
    }

    // "--name", "--name=value" or "--name value".
    void readLong(const std::string& argument) {
        // In "--server=a" the sign is at 8, so the name is the 8 - 2 = 6 characters from 2 on.
        // Without a sign the length is npos, which takes the rest.
        const std::size_t assign = argument.find('=');
        const std::string name =
            argument.substr(2, assign == std::string::npos ? assign : assign - 2);
        if (const auto* option = found(name))
            readValue(*option, argument);
    }

    // Letters run together, "-hv"; one that takes a value takes the rest, "-sVALUE".
    void readShorts(const std::string& argument) {
        // Null again whenever a letter is unknown, so that after "-vx" no value is looked for: the
        // unknown letter is the error.
        const OptionDefinition* last = nullptr;
        for (std::size_t letter = 1; letter < argument.size(); ++letter) {
            last = found(argument.substr(letter, 1));
            if (!last)
                continue;
            const bool followedByAssign =
                letter + 1 < argument.size() && argument[letter + 1] == '=';
            if (!last->valueName.empty()) {
                if (letter + 1 < argument.size()) {
                    takeValue(last->option, argument.substr(letter + (followedByAssign ? 2 : 1)));
                    return;
                }
                break;
            }
            // The "=" ends the letters; readValue() then finds it and refuses the value, naming
            // "-h" for "-h=1".
            if (followedByAssign)
                break;
        }
        if (last)
            readValue(*last, argument);
    }

    // Only the first "=" separates, so a value may contain others.
    void readValue(const OptionDefinition& option, const std::string& argument) {
        const std::size_t assign = argument.find('=');
        if (option.valueName.empty()) {
            if (assign != std::string::npos)
                parsed_.valueError = base::fillPlaceholders(CommandLineTexts::UnexpectedValue,
                                                            argument.substr(0, assign));
            return;
        }
        if (assign != std::string::npos) {
            takeValue(option.option, argument.substr(assign + 1));
            return;
        }
        if (at_ + 1 >= arguments_.size()) {
            parsed_.valueError = base::fillPlaceholders(CommandLineTexts::MissingValue, argument);
            return;
        }
        // The next argument is taken whatever it looks like, even "--sync", and moving at_ on
        // keeps read() from reading it a second time.
        takeValue(option.option, arguments_[++at_]);
    }

    void takeValue(Option option, const std::string& value) {
        if (option == Option::Server)
            parsed_.serverValues.push_back(value);
    }

    const std::vector<std::string>& arguments_;
    std::size_t at_ = 1;
    Parsed parsed_;
};

bool hasProblem(const Parsed& parsed) {
    return !parsed.valueError.empty() || !parsed.unknownNames.empty();
}

CommandLine invalid(CommandLine result, std::string error) {
    result.action = CommandLine::Action::Invalid;
    result.error = std::move(error);
    return result;
}

// Takes a code point up to U+10FFFF and does not check it. U+FFFD, for one, takes the three-byte
// form and becomes EF BF BD.
void appendUtf8(std::string& to, char32_t code) {
    if (code < 0x80) {
        to += char(code);
    } else if (code < 0x800) {
        to += char(0xC0 | (code >> 6));
        to += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        to += char(0xE0 | (code >> 12));
        to += char(0x80 | ((code >> 6) & 0x3F));
        to += char(0x80 | (code & 0x3F));
    } else {
        to += char(0xF0 | (code >> 18));
        to += char(0x80 | ((code >> 12) & 0x3F));
        to += char(0x80 | ((code >> 6) & 0x3F));
        to += char(0x80 | (code & 0x3F));
    }
}
} // namespace

std::vector<std::string> CommandLine::argumentsOf(int argc, const char* const* argv) {
    constexpr char32_t ReplacementCharacter = 0xFFFD;
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string_view bytes(argv[i]);
        std::string text;
        for (std::size_t at = 0; at < bytes.size();) {
            const auto character = platform::VisibleText::utf8::decodeAt(bytes, at);
            // A length of 0 means no character starts here. Just one byte is skipped, so each such
            // byte gives its own U+FFFD and decoding resumes at the very next one.
            if (character.length == 0) {
                appendUtf8(text, ReplacementCharacter);
                ++at;
                continue;
            }
            text.append(bytes.substr(at, character.length));
            at += character.length;
        }
        arguments.push_back(std::move(text));
    }
    return arguments;
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments,
                               const platform::HostNames& hostNames) {
    CommandLine result;
    result.helpText = fullHelpText();
    const Parsed parsed = ArgumentReader(arguments).read();
    // Mistakes go before help and version: "--help" beside an unknown option is an error.
    if (hasProblem(parsed))
        return invalid(std::move(result), platform::VisibleText::visible(parsed.error()));
    if (parsed.isSet(Option::Help)) {
        result.action = Action::ShowHelp;
        return result;
    }
    if (parsed.isSet(Option::Version)) {
        result.action = Action::ShowVersion;
        return result;
    }
    if (!parsed.positional.empty())
        return invalid(std::move(result),
                       base::fillPlaceholders(CommandLineTexts::UnexpectedArgument,
                                              echoed(parsed.positional.front())));
    if (parsed.isSet(Option::History)) {
        // It reads and prints; an option that would sync beside it would be silently ignored.
        const bool syncing = parsed.isSet(Option::Sync) || parsed.isSet(Option::DryRun) ||
                             parsed.isSet(Option::Server);
        if (syncing)
            return invalid(std::move(result), std::string(CommandLineTexts::HistoryAlone));
        result.action = Action::ShowHistory;
        return result;
    }
    // Repeated servers add up in the order given; the first one refused ends the parsing.
    for (const std::string& text : parsed.serverValues) {
        ServerProblem problem = ServerProblem::None;
        const std::optional<sync::ServerAddress> server =
            sync::ServerTable::parseServer(text, hostNames, &problem);
        if (!server)
            return invalid(std::move(result),
                           base::fillPlaceholders(CommandLineTexts::NotAServer, echoed(text),
                                                  reasonFor(problem)));
        result.servers.push_back(*server);
    }
    result.syncOnly = parsed.isSet(Option::Sync);
    result.dryRun = parsed.isSet(Option::DryRun);
    result.precise = parsed.isSet(Option::Precise);
    if (result.precise && !result.syncOnly)
        return invalid(std::move(result), std::string(CommandLineTexts::PreciseWithoutSync));
    return result;
}

} // namespace quellmoor::app
