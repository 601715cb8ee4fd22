#include "ConsoleMessageBox.h"

#include <QTextStream>

namespace quellmoor::app {

void ConsoleMessageBox::show(const QString& text, const QString& title, Icon, bool) {
    QTextStream err(stderr);
    if (!title.isEmpty())
        err << title << ": ";
    err << text << Qt::endl;
}

} // namespace quellmoor::app
