// The stored-value decryptor on arbitrary stored texts: Base64, the "Salted__" frame, the
// padding, UTF-8 and the value tag are all checked without reading past what is there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/platform/test_services.h"
#include "core/storage/passphrase.h"
#include "core/storage/value_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::TestServices env;
  static qv::storage::ValueCipher cipher(env.crypto, env.random);
  static const std::vector<std::string> candidates = {
      qv::storage::devicePassphrase("3f2b9c1e-7a4d-4e8f-b1c2-d3e4f5a6b7c8"),
      std::string(qv::storage::fallbackPassphrase())};
  std::string out;
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  if (cipher.decrypt(stored, candidates, out)) {
    // Whatever decrypts re-encrypts and decrypts to the same text.
    std::string again;
    if (!cipher.decrypt(cipher.encrypt(candidates.front(), out), candidates, again) || again != out) {
      __builtin_trap();
    }
  }
  return 0;
}
