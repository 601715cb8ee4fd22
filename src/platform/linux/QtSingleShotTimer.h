#pragma once

#include "platform/SingleShotTimer.h"

#include <QTimer>

namespace quellmoor::platform {

class QtSingleShotTimer : public SingleShotTimer {
    Q_OBJECT
public:
    explicit QtSingleShotTimer(QObject* parent = nullptr);
    // Starting a running timer starts it over.
    void start(int milliseconds) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer timer_;
};

} // namespace quellmoor::platform
