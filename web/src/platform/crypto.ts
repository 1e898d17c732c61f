// The crypto primitives the WebAssembly core asks for, from the audited @noble libraries.
// Framing, key derivation and Base64 are the core's; this is only MD5, SHA-256 and AES-CBC.
// Outputs are written straight into the core's buffers (the `out` views).
import { cbc } from '@noble/ciphers/aes.js';
import { md5 } from '@noble/hashes/legacy.js';
import { sha256 } from '@noble/hashes/sha2.js';

export const coreCrypto = {
  md5: (data: Uint8Array): Uint8Array => md5(data),
  sha256: (data: Uint8Array): Uint8Array => sha256(data),
  /** AES-256-CBC with PKCS#7; `out` is exactly the padded length. */
  aesCbcEncrypt: (key: Uint8Array, iv: Uint8Array, data: Uint8Array, out: Uint8Array) =>
    cbc(key, iv).encrypt(data, out),
  /** Throws on bad padding; `out` is as long as `data`, the answer its plaintext part. */
  aesCbcDecrypt: (key: Uint8Array, iv: Uint8Array, data: Uint8Array, out: Uint8Array) =>
    cbc(key, iv).decrypt(data, out),
};
