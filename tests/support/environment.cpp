/*
 * Saves an environment variable on construction and restores it on destruction, telling an empty
 * value from an absent one.
 */
#include "tests/support/environment.h"

#include <stdlib.h>

#include <utility>

namespace testing_support {

EnvironmentSetting::EnvironmentSetting(std::string name) : Name(std::move(name))
{
    if (const char* value = getenv(Name.c_str())) Kept = value;
}

// The delegated constructor runs first, so the old value is kept before Set replaces it.
EnvironmentSetting::EnvironmentSetting(std::string name, const char* value) : EnvironmentSetting(std::move(name))
{
    Set(value);
}

EnvironmentSetting::~EnvironmentSetting() { Set(Kept ? Kept->c_str() : nullptr); }

void EnvironmentSetting::Set(const char* value) const
{
    if (value != nullptr)
        setenv(Name.c_str(), value, 1);
    else
        unsetenv(Name.c_str());
}

}  // namespace testing_support
