#pragma once

#include "platform/TextEditorLauncher.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program and its arguments, started as they are: no shell ever sees them.
struct EditorCommand {
    QString program;
    QStringList arguments;
    bool operator==(const EditorCommand&) const = default;
};

// The desktop's plain-text editor: the text/plain handler chosen by the user's and the
// system's mimeapps.list files and mimeinfo.cache, read from its desktop entry; failing that,
// the first well-known graphical editor on PATH. A generic opener is never used, because it
// would type log.dat by its name and not necessarily open it as text.
class DesktopTextEditor : public TextEditorLauncher {
public:
    explicit DesktopTextEditor(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    MaybeError openInTextEditor(const QString& path) override;

    struct Candidates {
        QList<EditorCommand> commands; // best first
        QStringList passedOver;        // why other handlers could not be used
    };
    // Every command that could open path, best first. path must be absolute.
    Candidates candidatesFor(const QString& path) const;

private:
    QStringList listFolders() const;
    QStringList mimeappsListFiles() const;
    QStringList handlerIds() const;
    QString desktopFileFor(const QString& desktopId) const;
    QString findProgram(const QString& name) const;
    struct Entry;
    Entry commandFromEntry(const QString& desktopId, const QString& path) const;

    QString configHome_;
    QStringList configDirs_;
    QStringList applicationDirs_; // data home first
    QStringList desktopNames_;    // lower-cased, most specific first
    QStringList searchPath_;      // absolute folders only
};

// The parts of a desktop entry's Exec value that need care, open to tests.
namespace DesktopEntryExec {
// Undoes the escapes of a string value in a desktop or list file: \s \n \t \r \\.
QString unescapeValue(const QString& raw);

struct Expanded {
    QStringList arguments; // the program first
    QString error;         // set when the value cannot be made into a command
};
// Splits an already unescaped Exec value into arguments, undoing its quoting, and puts path in
// place of the file field code, or after the last argument when there is none.
Expanded expand(const QString& exec, const QString& path);
} // namespace DesktopEntryExec
