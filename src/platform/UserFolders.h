#pragma once

#include <string>
#include <vector>

namespace quellmoor::platform {

// Where this program and this user's files are, as the system tells it: the program's own
// folder, and the variables the state folder is found by. Each is given as it stands, possibly
// empty or relative; what counts is the log's to decide.
class UserFolders {
public:
    virtual ~UserFolders() = default;

    // The folder the running program's file is in, without a trailing '/'; empty when the
    // system cannot say.
    virtual std::string executableFolder() const = 0;
    // $XDG_STATE_HOME, empty when unset.
    virtual std::string stateHome() const = 0;
    // $HOME, empty when unset.
    virtual std::string home() const = 0;
    // The folders installed programs live in, which even a user who owns and may write them
    // (root, an elevated administrator) must not log into; by default the Unix file system's.
    virtual std::vector<std::string> installedFolders() const { return {"/usr", "/opt"}; }
};

} // namespace quellmoor::platform
