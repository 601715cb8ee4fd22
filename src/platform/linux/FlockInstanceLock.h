#pragma once

#include "platform/InstanceLock.h"

#include <QString>

// An advisory lock (flock) on a file in the user's runtime folder ($XDG_RUNTIME_DIR), or in
// the per-user state folder where there is none.
class FlockInstanceLock : public InstanceLock {
public:
    explicit FlockInstanceLock(const QString& lockPath = defaultLockPath());
    ~FlockInstanceLock() override;
    FlockInstanceLock(const FlockInstanceLock&) = delete;
    FlockInstanceLock& operator=(const FlockInstanceLock&) = delete;

    Check acquire() override;
    static QString defaultLockPath();

private:
    QString path_;
    int fd_ = -1;
};
