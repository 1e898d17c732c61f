/*
 * Builds a page's policy text from its HTML: finds the inline scripts, hashes them with SHA-256
 * and adds the hashes to the script-src list of the base policy. The scan is a plain text search
 * over a lower-cased copy, not an HTML parse, while the bodies are cut from the original text
 * because a hash depends on the exact bytes.
 */
#include "content_policy.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>

namespace qv::host {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// True if the attribute list of a start tag names a src attribute.
bool hasSrcAttribute(std::string_view attributes) {
  std::string attrs = lower(attributes);
  for (std::size_t at = attrs.find("src"); at != std::string::npos; at = attrs.find("src", at + 1)) {
    // Without the word test, data-src would count as src and its script would go unhashed.
    bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(attrs[at - 1]));
    std::size_t after = at + 3;
    while (after < attrs.size() && std::isspace(static_cast<unsigned char>(attrs[after]))) ++after;
    if (startsWord && (after >= attrs.size() || attrs[after] == '=' || attrs[after] == '>' ||
                       attrs[after] == '/'))
      return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> inlineScripts(std::string_view html) {
  std::vector<std::string> scripts;
  // Lower-casing keeps the length, so offsets found here also fit html.
  std::string lowered = lower(html);
  std::size_t pos = 0;
  while ((pos = lowered.find("<script", pos)) != std::string::npos) {
    std::size_t tagEnd = lowered.find('>', pos);
    if (tagEnd == std::string::npos) break;
    std::size_t close = lowered.find("</script", tagEnd);
    if (close == std::string::npos) break;
    // The 7 is the length of "<script", so the slice holds just the attributes. A script with src
    // is skipped, as its code is not inline.
    if (!hasSrcAttribute(std::string_view(html).substr(pos + 7, tagEnd - pos - 7)))
      scripts.emplace_back(html.substr(tagEnd + 1, close - tagEnd - 1));
    pos = close;
  }
  return scripts;
}

std::string scriptHashSource(std::string_view script) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
  // 32 digest bytes give 4 * 11 = 44 Base64 characters, plus one for the terminating NUL.
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), length) + "'";
}

std::string policyForPage(std::string_view html) {
  std::string policy(kBasePolicy);
  std::string hashes;
  for (const auto& script : inlineScripts(html)) hashes += " " + scriptHashSource(script);
  std::size_t end = policy.find(';', policy.find("script-src"));
  // Inserting before the semicolon keeps the hashes inside script-src; each brings its own leading
  // space.
  policy.insert(end, hashes);
  return policy;
}

}  // namespace qv::host
