// The device binding: the scrambled identifier cache and the passphrase chosen from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/services.h"

namespace qv::storage {

// XOR with the configured 13-byte scramble key (byte i with key byte i mod 13), then Base64.
std::string scrambleIdentifier(std::string_view identifier);
// The reverse; invalid Base64 gives empty text, malformed UTF-8 becomes U+FFFD.
std::string unscrambleIdentifier(std::string_view scrambled);

// The configured prefix followed by the identifier without "-", cut to 24 characters.
std::string devicePassphrase(std::string_view identifier);
std::string_view fallbackPassphrase();

// The passphrase for encryption, from the identifier cache in `local` as it is right now.
std::string currentPassphrase(const platform::KeyValueStorage& local);
// Decryption order: the current passphrase, then the fallback (once when they are equal).
std::vector<std::string> passphraseCandidates(const platform::KeyValueStorage& local);

}  // namespace qv::storage
