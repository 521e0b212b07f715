/*
 * Sets a variable in this process's environment, replacing any existing value.
 */
#include <cstdlib>

#include "runtime/platform_runtime.h"

namespace rt {

void set_environment_variable(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

}  // namespace rt
