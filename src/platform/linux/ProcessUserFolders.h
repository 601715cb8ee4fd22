#pragma once

#include "platform/UserFolders.h"

namespace quellmoor::platform {

// The program's folder from /proc/self/exe, the variables from this process's environment.
class ProcessUserFolders : public UserFolders {
public:
    std::string executableFolder() const override;
    std::string stateHome() const override;
    std::string home() const override;
};

} // namespace quellmoor::platform
