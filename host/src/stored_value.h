// The format every record is stored in, as the core writes it (core/storage/value_cipher.h):
// Base64 of "Salted__" + an 8-byte salt + AES-256-CBC (PKCS#7) of "QV1:" + the record text,
// key and IV from EVP_BytesToKey(MD5, one round) over the passphrase and salt, so that
// `openssl enc -d -aes-256-cbc -md md5 -a -A` opens it. The web process needs it to write a
// list kept as rows into the data file as the one value the file has always held.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

// The record text, opened with the first passphrase that fits; nothing when none does (or
// the text is no stored value).
std::optional<std::string> openStoredValue(std::string_view stored,
                                           const std::vector<std::string>& passphrases);

// `text` sealed under `passphrase` with a fresh salt.
std::string sealStoredValue(std::string_view text, std::string_view passphrase);

// A value sealed as it is made: the record text given in parts, the stored value's text
// appended to `out` as the cipher yields it, so that a list of a year of sales is held whole
// neither open nor sealed. The same text and salt give the same value as sealing it whole.
class StoredValueSealer {
 public:
  using Salt = std::array<unsigned char, 8>;
  static Salt freshSalt();

  StoredValueSealer(std::string_view passphrase, const Salt& salt);
  ~StoredValueSealer();
  StoredValueSealer(const StoredValueSealer&) = delete;
  StoredValueSealer& operator=(const StoredValueSealer&) = delete;

  void add(std::string_view text, std::string& out);
  // The padding and the rest of the value; nothing may be added after it.
  void finish(std::string& out);

 private:
  struct Context;
  void seal(std::string_view slice);  // into bytes_
  void encode(std::string& out, bool last);

  std::unique_ptr<Context> context_;
  std::string bytes_;  // sealed bytes not yet encoded
};

// A list's row as the page reads it, appended to `out`: "id<TAB><TAB>text<LF>" when it opens
// with one of `passphrases` to valid UTF-8 without a line break (the page splits lines at
// them), else "id<TAB>value<LF>" for the page to open itself.
void appendRowLine(std::string& out, std::int64_t id, std::string_view value,
                   const std::vector<std::string>& passphrases);

}  // namespace qv::host
