// Opens one file with DesktopTextEditor in a process of its own, so that each test case meets
// GIO with a fresh environment (GIO reads the XDG folders once per process).
//
//   open_in_text_editor PATH [RAN_FILE]
//
// Prints why nothing was opened and exits 1. With RAN_FILE, waits until the editor has
// created that file, then checks that the editor did not stay behind as this process's
// child (a zombie, once it ends, unless reaped): exit 2 if the file never appears, 3 if a
// child is left.
#include "platform/linux/DesktopTextEditor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

using namespace quellmoor::platform;

namespace {
// The state letter of every process whose parent is this one, by pid.
QMap<qint64, QChar> childStates() {
    QMap<qint64, QChar> states;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...; comm may hold spaces, so read after its last ')'.
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields[1] == self)
            states.insert(pid.toLongLong(), fields[0].at(0));
    }
    return states;
}

void runEventsFor(int milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
    QThread::msleep(milliseconds);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 64;
    QTextStream out(stdout);
    DesktopTextEditor editor;
    if (const MaybeError failure = editor.openInTextEditor(arguments[1].toStdString())) {
        out << QString::fromStdString(*failure) << Qt::endl;
        return 1;
    }
    if (arguments.size() < 3)
        return 0;

    const QString ranFile = arguments[2];
    for (QDeadlineTimer deadline(20000); !QFileInfo::exists(ranFile); runEventsFor(20))
        if (deadline.hasExpired()) {
            out << "the editor did not run" << Qt::endl;
            return 2;
        }
    // The editor ends right after writing the file; give a child watch time to reap it.
    QMap<qint64, QChar> children = childStates();
    for (QDeadlineTimer deadline(3000); !children.isEmpty() && !deadline.hasExpired();
         runEventsFor(50))
        children = childStates();
    for (auto it = children.begin(); it != children.end(); ++it)
        out << "child " << it.key() << " left in state " << it.value() << Qt::endl;
    return children.isEmpty() ? 0 : 3;
}
