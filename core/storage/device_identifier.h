// The device binding at start-up. The asynchronous part (asking the desktop host for its
// identifier) is the platform's; this is what follows once its answer is known.
#pragma once

#include <optional>
#include <string>

#include "core/platform/services.h"

namespace qv::storage {

// The host's identifier, when it gave a non-empty one, replaces the cache; otherwise the
// cached identifier is kept, or a new random UUID is cached. Answers the identifier in use.
// A cache write that fails is ignored.
std::string adoptDeviceIdentifier(platform::Services& services,
                                  const std::optional<std::string>& hostIdentifier);

}  // namespace qv::storage
