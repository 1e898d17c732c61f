#include "core/storage/device_identifier.h"

#include "core/platform/uuid.h"
#include "core/storage/key_catalogue.h"
#include "core/storage/passphrase.h"

namespace qv::storage {
namespace {

std::string cache(platform::Services& services, std::string identifier) {
  (void)services.local.setItem(keys::kDeviceIdCache, scrambleIdentifier(identifier));
  // Told even when the cache could not be written: the start-up save also carries whatever
  // changed before the window last closed.
  services.notifier.recordChanged();
  return identifier;
}

}  // namespace

std::string adoptDeviceIdentifier(platform::Services& services,
                                  const std::optional<std::string>& hostIdentifier) {
  if (hostIdentifier && !hostIdentifier->empty()) return cache(services, *hostIdentifier);
  if (const auto cached = services.local.getItem(keys::kDeviceIdCache);
      cached && !cached->empty()) {
    std::string identifier = unscrambleIdentifier(*cached);
    if (!identifier.empty()) return identifier;
  }
  return cache(services, platform::randomUuid(services.random));
}

}  // namespace qv::storage
