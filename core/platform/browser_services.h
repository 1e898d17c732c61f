// The core's services inside the web view (WebAssembly build only). Each call reaches the
// JavaScript object the page passes as `qvPlatform` when it creates the module (see
// web/src/platform/services.ts): storage engines, clock, random bytes, @noble crypto, console,
// and the mirror's save timer.
#pragma once

#include "core/platform/services.h"

namespace qv::platform {

Services& browserServices();

}  // namespace qv::platform
