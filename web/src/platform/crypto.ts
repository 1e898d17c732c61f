// The crypto primitives the WebAssembly core asks for: OpenSSL's when the desktop host gives the
// page `window.quovaneHostCrypto`, else the audited @noble libraries (~27 MB/s for AES).
// Framing, key derivation and Base64 are the core's; this is only MD5, SHA-256, AES-CBC and the
// PBKDF2 of the administrator password.
// Outputs are written straight into the core's buffers (the `out` views).
import { cbc } from '@noble/ciphers/aes.js';
import { md5 } from '@noble/hashes/legacy.js';
import { pbkdf2 } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';

export interface CoreCrypto {
  md5(data: Uint8Array): Uint8Array;
  sha256(data: Uint8Array): Uint8Array;
  /** AES-256-CBC with PKCS#7; `out` is exactly the padded length. Answers the written view. */
  aesCbcEncrypt(key: Uint8Array, iv: Uint8Array, data: Uint8Array, out: Uint8Array): Uint8Array;
  /** Throws on bad padding; `out` is as long as `data`, the answer its plaintext part. */
  aesCbcDecrypt(key: Uint8Array, iv: Uint8Array, data: Uint8Array, out: Uint8Array): Uint8Array;
  /** PBKDF2-HMAC-SHA256 of the UTF-8 password bytes: `length` derived bytes. */
  pbkdf2Sha256(password: Uint8Array, salt: Uint8Array, iterations: number, length: number): Uint8Array;
}

declare global {
  interface Window {
    quovaneHostCrypto?: CoreCrypto;
  }
}

export const nobleCrypto: CoreCrypto = {
  md5: (data) => md5(data),
  sha256: (data) => sha256(data),
  aesCbcEncrypt: (key, iv, data, out) => cbc(key, iv).encrypt(data, out),
  aesCbcDecrypt: (key, iv, data, out) => cbc(key, iv).decrypt(data, out),
  pbkdf2Sha256: (password, salt, iterations, length) => pbkdf2(sha256, password, salt, { c: iterations, dkLen: length }),
};

export function coreCrypto(): CoreCrypto {
  return (typeof window !== 'undefined' && window.quovaneHostCrypto) || nobleCrypto;
}
