// The record store and the mirror as the page reaches them. Snapshot texts cross as bytes in
// a buffer the page reads or fills (see web/src/platform/core.ts), not as JSON strings.
#include <emscripten/bind.h>

#include "core/storage/device_identifier.h"
#include "core/storage/mirror.h"
#include "core/storage/passphrase.h"
#include "core/storage/value_cipher.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

std::string& transferBuffer() {
  static std::string buffer;  // reused: snapshots reach megabytes
  return buffer;
}

std::string textArgument(const boost::json::value& args, std::string_view name) {
  return std::string(args.as_object().at(name).as_string());
}

// The serialised store snapshot, readable by the page until the next call.
emscripten::val snapshotView() {
  auto& buffer = transferBuffer();
  buffer = storage::serializeSnapshot(storage::takeStoreSnapshot(services().local));
  return emscripten::val(emscripten::typed_memory_view(buffer.size(),
                                                       reinterpret_cast<uint8_t*>(buffer.data())));
}

// A buffer of at least `size` bytes for the page to fill, as a byte view.
emscripten::val inputView(size_t size) {
  auto& buffer = transferBuffer();
  buffer.resize(size);
  return emscripten::val(emscripten::typed_memory_view(buffer.size(),
                                                       reinterpret_cast<uint8_t*>(buffer.data())));
}

// Restores from the first `length` bytes the page wrote into the input view.
bool restoreFromInput(size_t length) {
  const std::string_view text(transferBuffer().data(), std::min(length, transferBuffer().size()));
  return storage::restoreSnapshot(services().local, text);
}

}  // namespace
}  // namespace qv::wasm

QV_OPERATION(readRecord) {
  const auto text = qv::wasm::recordStore().readRecord(qv::wasm::textArgument(args, "key"));
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

QV_OPERATION(writeRecord) {
  return qv::wasm::recordStore().writeRecord(qv::wasm::textArgument(args, "key"),
                                             qv::wasm::textArgument(args, "text"));
}

QV_OPERATION(removeRecord) {
  qv::wasm::recordStore().removeRecord(qv::wasm::textArgument(args, "key"));
  return nullptr;
}

QV_OPERATION(snapshotKeys) {
  boost::json::array keys;
  for (auto& key : qv::storage::snapshotKeys(qv::wasm::services().local)) keys.emplace_back(key);
  return keys;
}

// The passphrases stored values open with, the one new values are sealed with first: for the
// desktop host's engine, which writes lists kept as rows into the data file as one value.
QV_OPERATION(storagePassphrases) {
  boost::json::array out;
  for (auto& passphrase : qv::storage::passphraseCandidates(qv::wasm::services().local)) {
    out.emplace_back(passphrase);
  }
  return out;
}

QV_OPERATION(storeHasProgramKeys) {
  return qv::storage::storeHasProgramKeys(qv::wasm::services().local);
}

// {hostIdentifier?: string} -> the identifier in use.
QV_OPERATION(adoptDeviceIdentifier) {
  std::optional<std::string> host;
  if (const auto* given = args.as_object().if_contains("hostIdentifier");
      given && given->is_string()) {
    host = std::string(given->as_string());
  }
  return boost::json::value(qv::storage::adoptDeviceIdentifier(qv::wasm::services(), host));
}

// The stored-value format under explicit passphrases, for proving it against other tools.
QV_OPERATION(encryptValueWith) {
  auto& services = qv::wasm::services();
  qv::storage::ValueCipher cipher(services.crypto, services.random);
  return boost::json::value(cipher.encrypt(qv::wasm::textArgument(args, "passphrase"),
                                           qv::wasm::textArgument(args, "text")));
}

QV_OPERATION(decryptValueWith) {
  auto& services = qv::wasm::services();
  qv::storage::ValueCipher cipher(services.crypto, services.random);
  std::vector<std::string> candidates;
  for (const auto& p : args.at("passphrases").as_array()) candidates.emplace_back(p.as_string());
  std::string text;
  if (!cipher.decrypt(qv::wasm::textArgument(args, "stored"), candidates, text)) return nullptr;
  return boost::json::value(text);
}

// One read-modify-write of a JSON record as the core's own operations do it: read for change,
// write back. `cached`: the store remembers what it last wrote (the steady state at the
// counter); otherwise every round decrypts and parses afresh (the first read after start).
// Used by the storage benchmark.
QV_OPERATION(recordRoundTrip) {
  auto& store = qv::wasm::recordStore();
  const std::string key = qv::wasm::textArgument(args, "key");
  const auto* cachedFlag = args.as_object().if_contains("cached");
  const bool cached = cachedFlag && cachedFlag->is_bool() && cachedFlag->get_bool();
  store.setCacheEnabled(cached);
  auto list = store.takeJson(key);
  const bool stored = list && store.writeJson(key, std::move(*list));
  store.setCacheEnabled(true);
  if (!list) return boost::json::object{{"ok", false}, {"reason", "No readable record"}};
  return boost::json::object{{"ok", stored}};
}

EMSCRIPTEN_BINDINGS(quovane_storage) {
  emscripten::function("storageSnapshotView", &qv::wasm::snapshotView);
  emscripten::function("storageInputView", &qv::wasm::inputView);
  emscripten::function("storageRestoreFromInput", &qv::wasm::restoreFromInput);
}
