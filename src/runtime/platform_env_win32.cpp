/*
 * Sets a variable through the Windows C runtime, where an empty value removes it.
 */
#include <cstdlib>

#include "runtime/platform_runtime.h"

namespace rt {

void set_environment_variable(const char* name, const std::string& value) {
    ::_putenv_s(name, value.c_str());
}

}  // namespace rt
