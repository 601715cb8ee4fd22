#pragma once

#include "platform/HostNames.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quellmoor::fakes {

// Host names in ASCII from a table the test fills; a name missing from it has no ASCII form.
class FakeHostNames : public platform::HostNames {
public:
    std::map<std::string, std::string, std::less<>> asciiForms;

    std::optional<std::string> toAscii(std::string_view name) const override {
        ++asked;
        const auto found = asciiForms.find(name);
        if (found == asciiForms.end())
            return std::nullopt;
        return found->second;
    }

    mutable int asked = 0;
};

} // namespace quellmoor::fakes
