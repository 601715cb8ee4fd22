#pragma once

#include "platform/InstanceLock.h"

#include <QString>

#include <string>

namespace quellmoor::platform {

// An advisory lock (flock) on a file in the user's runtime folder ($XDG_RUNTIME_DIR), when that
// is the user's own and closed to others. Where there is none such, the file goes into a folder
// of the user's own in the temporary folder ($TMPDIR, else /tmp), which exists for every user
// and is local to the machine.
class FlockInstanceLock : public InstanceLock {
public:
    FlockInstanceLock();
    // The lock file at lockPath, in a folder that exists.
    explicit FlockInstanceLock(const QString& lockPath);
    ~FlockInstanceLock() override;
    FlockInstanceLock(const FlockInstanceLock&) = delete;
    FlockInstanceLock& operator=(const FlockInstanceLock&) = delete;

    Check acquire() override;
    static QString defaultLockPath();

private:
    int openLockFile(std::string* error) const;

    QString path_;
    // The folder the lock file is opened through, checked once more as it is opened. In the
    // temporary folder, where every user may write, it is made for this user alone, and one
    // that others could have made or could change is refused.
    QString privateFolder_;
    int fd_ = -1;
};

} // namespace quellmoor::platform
