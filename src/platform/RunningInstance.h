#pragma once

#include "MaybeError.h"

#include <QObject>

namespace quellmoor::platform {

// The way from a later start of the program to the instance of the same user that already
// runs, so that the later start can ask it for its window.
class RunningInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // For the instance that holds the single-instance lock: from now on later starts reach it.
    virtual MaybeError listen() = 0;
    // For a later start: asks the running instance to bring its window forward. Nothing
    // happens when no instance listens.
    virtual void askToComeForward() = 0;

signals:
    // A later start asked for the window.
    void comeForwardAsked();
};

} // namespace quellmoor::platform
