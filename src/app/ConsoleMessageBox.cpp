/*
 * Puts the title and a colon before the text only when there is a title; icon and modality are
 * ignored.
 */
#include "ConsoleMessageBox.h"

#include "ConsoleOutput.h"

namespace quellmoor::app {

void ConsoleMessageBox::show(const std::string& text, const std::string& title, Icon, bool) {
    ConsoleOutput::errorLine(title.empty() ? text : title + ": " + text);
}

} // namespace quellmoor::app
