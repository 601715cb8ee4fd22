#pragma once

#include "platform/RunningInstance.h"

#include <QString>

#include <memory>

class QSocketNotifier;

namespace quellmoor::platform {

// A Unix socket that only its owner may connect to, beside the single-instance lock in the
// user's own folder. A connection is the whole request: nothing is read from it.
class UnixSocketRunningInstance : public RunningInstance {
    Q_OBJECT
public:
    explicit UnixSocketRunningInstance(const QString& socketPath, QObject* parent = nullptr);
    ~UnixSocketRunningInstance() override;

    MaybeError listen() override;
    void askToComeForward() override;

    static QString socketPathBeside(const QString& lockPath);

private:
    void answerWaitingStarts();

    QString path_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace quellmoor::platform
