#pragma once
// One environment variable changed for as long as a test needs it: the record keeps
// what the variable held and puts it back when it goes, however the test ends.

#include <optional>
#include <string>

namespace testing_support {

struct EnvironmentSetting {
    // Keeps the variable's value; changes nothing yet.
    explicit EnvironmentSetting(std::string name);
    // Keeps the variable's value, then sets it (nullptr: removes it).
    EnvironmentSetting(std::string name, const char* value);
    ~EnvironmentSetting();
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

    // nullptr removes the variable.
    void Set(const char* value) const;

    std::string Name;
    std::optional<std::string> Kept;  // nothing when the variable was not set
};

}  // namespace testing_support
