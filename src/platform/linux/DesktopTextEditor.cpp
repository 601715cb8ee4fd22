#include "DesktopTextEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace {
constexpr QLatin1StringView PlainText{"text/plain"};
constexpr QLatin1StringView ListFileName{"mimeapps.list"};
constexpr QLatin1StringView DesktopListSuffix{"-mimeapps.list"};
constexpr QLatin1StringView CacheFileName{"mimeinfo.cache"};
constexpr QLatin1StringView DesktopSuffix{".desktop"};
constexpr QLatin1StringView DefaultGroup{"Default Applications"};
constexpr QLatin1StringView AddedGroup{"Added Associations"};
constexpr QLatin1StringView RemovedGroup{"Removed Associations"};
constexpr QLatin1StringView CacheGroup{"MIME Cache"};
constexpr QLatin1StringView EntryGroup{"Desktop Entry"};

// Why nothing could be started, in words for the user.
namespace Reason {
constexpr QLatin1StringView NoFile{"no file was named"};
constexpr QLatin1StringView NoHandler{"no application is set to open plain text files"};
constexpr QLatin1StringView NoKnownEditor{"none of %1 was found on PATH"};
constexpr QLatin1StringView NotInstalled{"%1 is not installed"};
constexpr QLatin1StringView NotApplication{"%1 is not an application"};
constexpr QLatin1StringView Hidden{"%1 is hidden"};
constexpr QLatin1StringView NeedsTerminal{"%1 needs a terminal"};
constexpr QLatin1StringView TryExecMissing{"%1 needs %2, which was not found"};
constexpr QLatin1StringView NoExec{"%1 names no program"};
constexpr QLatin1StringView BadExec{"%1 has an unusable Exec line: %2"};
constexpr QLatin1StringView ProgramMissing{"%1: program %2 was not found"};
constexpr QLatin1StringView NotStarted{"%1 could not be started: %2"};
constexpr QLatin1StringView UnclosedQuote{"a quote is not closed"};
constexpr QLatin1StringView TrailingBackslash{"it ends in a backslash"};
constexpr QLatin1StringView EmptyCommand{"it is empty"};
constexpr QLatin1StringView FileAsProgram{"the file would be run as the program"};
constexpr QLatin1StringView Separator{"; "};
} // namespace Reason

const QStringList& knownEditors() {
    static const QStringList editors = {
        QStringLiteral("gnome-text-editor"),
        QStringLiteral("gedit"),
        QStringLiteral("kate"),
        QStringLiteral("kwrite"),
        QStringLiteral("mousepad"),
        QStringLiteral("pluma"),
        QStringLiteral("xed"),
        QStringLiteral("featherpad"),
        QStringLiteral("leafpad"),
        QStringLiteral("geany"),
    };
    return editors;
}

using KeyGroup = QHash<QString, QString>;
using KeyFile = QHash<QString, KeyGroup>;

// The group/key/value files of freedesktop.org: desktop entries, mimeapps.list and
// mimeinfo.cache. Values stay raw, since escapes mean different things for different keys.
// A missing or unreadable file reads as empty.
KeyFile readKeyFile(const QString& filePath) {
    KeyFile groups;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (group.isEmpty() || equals <= 0)
            continue;
        groups[group].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList plainTextIds(const KeyFile& file, QLatin1StringView group) {
    QStringList ids;
    const QString value = DesktopEntryExec::unescapeValue(file.value(group).value(PlainText));
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts)) {
        const QString id = item.trimmed();
        // A desktop file ID never holds '/'; one that does could point anywhere.
        if (id.endsWith(DesktopSuffix) && !id.contains(u'/'))
            ids << id;
    }
    return ids;
}

QString absoluteOr(const QString& folder, const QString& fallback) {
    return QDir::isAbsolutePath(folder) ? folder : fallback;
}

// A colon-separated folder list. Relative entries are dropped: an empty or relative entry of
// PATH would otherwise run programs from whatever folder this program happens to be in.
QStringList absoluteFolders(const QString& list, const QStringList& whenUnset) {
    if (list.isEmpty())
        return whenUnset;
    QStringList folders;
    for (const QString& folder : list.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    return folders;
}

QString inFolder(const QString& folder, const QString& name) {
    return folder + u'/' + name;
}

// A desktop file ID "vendor-app.desktop" names either that file or vendor/app.desktop: each
// '-' may stand for a subfolder.
QString findIdIn(const QString& folder, const QString& id) {
    const QString direct = inFolder(folder, id);
    if (QFileInfo(direct).isFile())
        return direct;
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        const QString prefix = id.left(dash);
        if (prefix == u"." || prefix == u"..")
            continue;
        const QString subfolder = inFolder(folder, prefix);
        if (!QFileInfo(subfolder).isDir())
            continue;
        if (const QString found = findIdIn(subfolder, id.mid(dash + 1)); !found.isEmpty())
            return found;
    }
    return {};
}

MaybeError startDetached(const EditorCommand& command) {
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // The editor is a program of its own and must not read from this program's terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return std::nullopt;
    return Reason::NotStarted.arg(command.program, process.errorString());
}

// Reads an Exec value the way the Desktop Entry rules quote it. Single quotes are read as a
// shell reads them, since many installed entries use them. Field codes are only recognised
// outside quotes, so the path is never spliced into a quoted text such as a "sh -c" script.
class ExecReader {
public:
    ExecReader(const QString& exec, const QString& path) : exec_(exec), path_(path) {}

    DesktopEntryExec::Expanded read() {
        while (!atEnd()) {
            const QChar c = exec_[pos_++];
            if (!readCharacter(c))
                return {{}, error_};
        }
        endArgument();
        if (arguments_.isEmpty())
            return {{}, Reason::EmptyCommand};
        if (fileArgument_ == 0)
            return {{}, Reason::FileAsProgram};
        if (fileArgument_ < 0)
            arguments_ << path_;
        return {arguments_, {}};
    }

private:
    bool atEnd() const { return pos_ >= exec_.size(); }

    bool readCharacter(QChar c) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            endArgument();
            return true;
        }
        if (c == u'"' || c == u'\'')
            return readQuoted(c);
        if (c == u'\\')
            return readEscaped();
        if (c == u'%')
            readFieldCode();
        else
            append(c);
        return true;
    }

    bool readQuoted(QChar quote) {
        inArgument_ = true; // "" is an argument, if an empty one
        while (!atEnd()) {
            const QChar c = exec_[pos_++];
            if (c == quote)
                return true;
            if (quote == u'"' && c == u'\\' && !atEnd() && escapableInQuotes(exec_[pos_]))
                append(exec_[pos_++]);
            else
                append(c);
        }
        error_ = Reason::UnclosedQuote;
        return false;
    }

    static bool escapableInQuotes(QChar c) {
        return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
    }

    bool readEscaped() {
        if (atEnd()) {
            error_ = Reason::TrailingBackslash;
            return false;
        }
        append(exec_[pos_++]);
        return true;
    }

    void readFieldCode() {
        if (atEnd()) {
            append(u'%');
            return;
        }
        const QChar code = exec_[pos_++];
        if (code == u'%') {
            append(u'%');
        } else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') {
            // One file is opened, so a second file code stands for nothing.
            if (fileArgument_ < 0) {
                fileArgument_ = arguments_.size();
                current_ += path_;
                inArgument_ = true;
            }
        }
        // %i, %c, %k, the deprecated and any unknown codes stand for nothing here.
    }

    void append(QChar c) {
        current_ += c;
        inArgument_ = true;
    }

    void endArgument() {
        if (inArgument_)
            arguments_ << current_;
        current_.clear();
        inArgument_ = false;
    }

    const QString& exec_;
    const QString& path_;
    qsizetype pos_ = 0;
    QString current_;
    bool inArgument_ = false;
    qsizetype fileArgument_ = -1;
    QStringList arguments_;
    QString error_;
};
} // namespace

namespace DesktopEntryExec {
QString unescapeValue(const QString& raw) {
    QString value;
    value.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's':
            value += u' ';
            break;
        case 'n':
            value += u'\n';
            break;
        case 't':
            value += u'\t';
            break;
        case 'r':
            value += u'\r';
            break;
        case '\\':
            value += u'\\';
            break;
        default: // not an escape of values: left for the Exec quoting to read
            value += raw[i - 1];
            value += next;
        }
    }
    return value;
}

Expanded expand(const QString& exec, const QString& path) {
    return ExecReader(exec, path).read();
}
} // namespace DesktopEntryExec

struct DesktopTextEditor::Entry {
    std::optional<EditorCommand> command;
    QString passedOver;
};

DesktopTextEditor::DesktopTextEditor(const QProcessEnvironment& environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    const bool hasHome = QDir::isAbsolutePath(home);
    configHome_ = absoluteOr(environment.value(QStringLiteral("XDG_CONFIG_HOME")),
                             hasHome ? home + QStringLiteral("/.config") : QString());
    configDirs_ = absoluteFolders(environment.value(QStringLiteral("XDG_CONFIG_DIRS")),
                                  {QStringLiteral("/etc/xdg")});
    const QString dataHome =
        absoluteOr(environment.value(QStringLiteral("XDG_DATA_HOME")),
                   hasHome ? home + QStringLiteral("/.local/share") : QString());
    if (!dataHome.isEmpty())
        applicationDirs_ << inFolder(dataHome, QStringLiteral("applications"));
    const QStringList dataDirs =
        absoluteFolders(environment.value(QStringLiteral("XDG_DATA_DIRS")),
                        {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (const QString& folder : dataDirs)
        applicationDirs_ << inFolder(folder, QStringLiteral("applications"));
    const QString desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    for (const QString& name : desktops.split(u':', Qt::SkipEmptyParts))
        desktopNames_ << name.toLower();
    searchPath_ = absoluteFolders(environment.value(QStringLiteral("PATH")), {});
}

MaybeError DesktopTextEditor::openInTextEditor(const QString& path) {
    if (path.isEmpty())
        return QString(Reason::NoFile);
    // Anchored here, a name starting with '-' cannot pass for an option. An absolute path is
    // left exactly as it is: cleaning it could change which file is meant.
    const QString target = QDir::isAbsolutePath(path) ? path : inFolder(QDir::currentPath(), path);
    const Candidates candidates = candidatesFor(target);
    QStringList failures = candidates.passedOver;
    for (const EditorCommand& command : candidates.commands) {
        const MaybeError failure = startDetached(command);
        if (!failure)
            return std::nullopt;
        failures << *failure;
    }
    return failures.join(Reason::Separator);
}

DesktopTextEditor::Candidates DesktopTextEditor::candidatesFor(const QString& path) const {
    Candidates candidates;
    const QStringList ids = handlerIds();
    if (ids.isEmpty())
        candidates.passedOver << Reason::NoHandler;
    for (const QString& id : ids) {
        const Entry entry = commandFromEntry(id, path);
        if (entry.command)
            candidates.commands << *entry.command;
        else
            candidates.passedOver << entry.passedOver;
    }
    bool knownEditorFound = false;
    for (const QString& editor : knownEditors()) {
        if (const QString program = findProgram(editor); !program.isEmpty()) {
            candidates.commands << EditorCommand{program, {path}};
            knownEditorFound = true;
        }
    }
    if (!knownEditorFound)
        candidates.passedOver << Reason::NoKnownEditor.arg(knownEditors().join(u", "));
    return candidates;
}

// The folders that may hold a mimeapps.list, the most important first.
QStringList DesktopTextEditor::listFolders() const {
    QStringList folders = QStringList{configHome_} + configDirs_ + applicationDirs_;
    folders.removeAll(QString());
    return folders;
}

QStringList DesktopTextEditor::mimeappsListFiles() const {
    QStringList files;
    for (const QString& folder : listFolders()) {
        for (const QString& desktop : desktopNames_)
            files << inFolder(folder, desktop + DesktopListSuffix);
        files << inFolder(folder, ListFileName);
    }
    return files;
}

// The defaults of every list file come first, in the order of the files; then, folder by
// folder, the added associations and the folder's cache, less those removed in that folder
// or an earlier one.
QStringList DesktopTextEditor::handlerIds() const {
    QStringList ids;
    const auto add = [&ids](const QStringList& more, const QSet<QString>& removed) {
        for (const QString& id : more)
            if (!ids.contains(id) && !removed.contains(id))
                ids << id;
    };
    for (const QString& file : mimeappsListFiles())
        add(plainTextIds(readKeyFile(file), DefaultGroup), {});

    QSet<QString> removed;
    for (const QString& folder : listFolders()) {
        const KeyFile list = readKeyFile(inFolder(folder, ListFileName));
        add(plainTextIds(list, AddedGroup), removed);
        for (const QString& id : plainTextIds(list, RemovedGroup))
            removed.insert(id);
        if (applicationDirs_.contains(folder))
            add(plainTextIds(readKeyFile(inFolder(folder, CacheFileName)), CacheGroup), removed);
    }
    return ids;
}

QString DesktopTextEditor::desktopFileFor(const QString& desktopId) const {
    for (const QString& folder : applicationDirs_)
        if (const QString found = findIdIn(folder, desktopId); !found.isEmpty())
            return found;
    return {};
}

QString DesktopTextEditor::findProgram(const QString& name) const {
    if (name.contains(u'/')) {
        const QFileInfo file(name);
        return file.isAbsolute() && file.isFile() && file.isExecutable() ? name : QString();
    }
    // An empty list would make Qt search the PATH of this process instead.
    if (searchPath_.isEmpty())
        return {};
    return QStandardPaths::findExecutable(name, searchPath_);
}

DesktopTextEditor::Entry DesktopTextEditor::commandFromEntry(const QString& desktopId,
                                                             const QString& path) const {
    const QString file = desktopFileFor(desktopId);
    if (file.isEmpty())
        return {std::nullopt, Reason::NotInstalled.arg(desktopId)};
    const KeyGroup entry = readKeyFile(file).value(EntryGroup);
    if (entry.value(QStringLiteral("Type")) != u"Application")
        return {std::nullopt, Reason::NotApplication.arg(desktopId)};
    if (entry.value(QStringLiteral("Hidden")) == u"true")
        return {std::nullopt, Reason::Hidden.arg(desktopId)};
    // Started detached there is no terminal to run in: the editor would end at once, unseen.
    if (entry.value(QStringLiteral("Terminal")) == u"true")
        return {std::nullopt, Reason::NeedsTerminal.arg(desktopId)};
    const QString tryExec = DesktopEntryExec::unescapeValue(entry.value(QStringLiteral("TryExec")));
    if (!tryExec.isEmpty() && findProgram(tryExec).isEmpty())
        return {std::nullopt, Reason::TryExecMissing.arg(desktopId, tryExec)};
    const QString exec = DesktopEntryExec::unescapeValue(entry.value(QStringLiteral("Exec")));
    if (exec.isEmpty())
        return {std::nullopt, Reason::NoExec.arg(desktopId)};
    const DesktopEntryExec::Expanded expanded = DesktopEntryExec::expand(exec, path);
    if (!expanded.error.isEmpty())
        return {std::nullopt, Reason::BadExec.arg(desktopId, expanded.error)};
    const QString program = findProgram(expanded.arguments.first());
    if (program.isEmpty())
        return {std::nullopt, Reason::ProgramMissing.arg(desktopId, expanded.arguments.first())};
    return {EditorCommand{program, expanded.arguments.mid(1)}, {}};
}
