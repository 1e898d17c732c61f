// The program's stored-value format, opened in Node as `openssl enc -d -aes-256-cbc -md md5 -a`
// would: Base64 of "Salted__" + salt + AES-256-CBC of "QV1:" + the record text, key and IV
// from EVP_BytesToKey (MD5, one round). For tests that read the data file.
import { createDecipheriv, createHash } from 'node:crypto';

function keyAndIv(passphrase, salt) {
  let derived = Buffer.alloc(0);
  let block = Buffer.alloc(0);
  while (derived.length < 48) {
    block = createHash('md5').update(Buffer.concat([block, Buffer.from(passphrase, 'utf8'), salt])).digest();
    derived = Buffer.concat([derived, block]);
  }
  return { key: derived.subarray(0, 32), iv: derived.subarray(32, 48) };
}

/** The record text, or null when none of the passphrases opens it. */
export function openStoredValue(stored, passphrases) {
  const bytes = Buffer.from(stored, 'base64');
  if (bytes.subarray(0, 8).toString('latin1') !== 'Salted__') return null;
  const salt = bytes.subarray(8, 16);
  for (const passphrase of passphrases) {
    try {
      const { key, iv } = keyAndIv(passphrase, salt);
      const decipher = createDecipheriv('aes-256-cbc', key, iv);
      const text = Buffer.concat([decipher.update(bytes.subarray(16)), decipher.final()]).toString('utf8');
      if (text.startsWith('QV1:')) return text.slice(4);
    } catch { /* the next passphrase */ }
  }
  return null;
}
