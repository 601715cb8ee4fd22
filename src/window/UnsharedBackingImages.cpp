#include "UnsharedBackingImages.h"

#include <QByteArray>
#include <QtGlobal>

namespace quellmoor::window {

namespace {
// Any value counts for Qt's X11 backend, "0" too: it asks only whether the variable is set.
constexpr char NoSharedImages[] = "QT_XCB_NO_MITSHM";
} // namespace

UnsharedBackingImages::UnsharedBackingImages() {
    if (!qEnvironmentVariableIsSet(NoSharedImages))
        setHere_ = qputenv(NoSharedImages, QByteArray("1"));
}

UnsharedBackingImages::~UnsharedBackingImages() {
    end();
}

void UnsharedBackingImages::end() {
    if (setHere_)
        qunsetenv(NoSharedImages);
    setHere_ = false;
}

} // namespace quellmoor::window
