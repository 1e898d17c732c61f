#pragma once

#include <string>

#include "core/platform/services.h"

namespace qv::platform {

// A random version-4 UUID in canonical lower-case form, e.g. "3f2b...-4...-8...".
std::string randomUuid(Random& random);

}  // namespace qv::platform
