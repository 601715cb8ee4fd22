#include "ConsoleMessageBox.h"

#include "base/QtTextBridge.h"

#include <QTextStream>

namespace quellmoor::app {

void ConsoleMessageBox::show(const std::string& text, const std::string& title, Icon, bool) {
    QTextStream err(stderr);
    if (!title.empty())
        err << base::fromUtf8(title) << ": ";
    err << base::fromUtf8(text) << Qt::endl;
}

} // namespace quellmoor::app
