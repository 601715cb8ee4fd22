#pragma once

#include <QObject>

namespace quellmoor::platform {

class SingleShotTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

} // namespace quellmoor::platform
