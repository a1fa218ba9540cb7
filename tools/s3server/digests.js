'use strict';
// What a client says of its body (Content-MD5, x-amz-checksum-*), checked as S3 checks it: a value
// that cannot be a digest is refused before the body is read, and a body whose digest differs from
// the one given is refused once received, before it takes anyone's place.

const crypto = require('crypto');
const zlib = require('zlib');
const S3Error = require('s3rver/lib/models/error');

// CRC-32C (Castagnoli) and CRC-64/NVME, which neither Node nor zlib offer.
const CRC32C_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0x82f63b78 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// Each 64-bit entry as its high and low 32 bits: the running CRC-64 is kept in two numbers, which
// is many times faster than BigInt arithmetic per byte.
const CRC64NVME_TABLE = (() => {
  const high = new Uint32Array(256);
  const low = new Uint32Array(256);
  for (let n = 0n; n < 256n; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1n ? 0x9a6c9329ac4bc9b5n ^ (c >> 1n) : c >> 1n;
    high[n] = Number(c >> 32n);
    low[n] = Number(c & 0xffffffffn);
  }
  return { high, low };
})();

// A running CRC as a hash object: update(chunk), digest() giving its bytes big-endian.
function crcHash(step, initial, bytes) {
  let crc = initial;
  return {
    update(chunk) { crc = step(chunk, crc); },
    digest() {
      const out = Buffer.alloc(bytes);
      if (bytes === 8) out.writeBigUInt64BE(crc);
      else out.writeUInt32BE(crc >>> 0);
      return out;
    },
  };
}

function crc32cStep(chunk, crc) {
  let c = ~crc >>> 0;
  for (let i = 0; i < chunk.length; i++) c = CRC32C_TABLE[(c ^ chunk[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

function crc64nvmeStep(chunk, crc) {
  const { high, low } = CRC64NVME_TABLE;
  let hi = ~Number(crc >> 32n) >>> 0;
  let lo = ~Number(crc & 0xffffffffn) >>> 0;
  for (let i = 0; i < chunk.length; i++) {
    const at = (lo ^ chunk[i]) & 0xff;
    lo = ((lo >>> 8) | (hi << 24)) ^ low[at];
    hi = (hi >>> 8) ^ high[at];
  }
  return (BigInt(~hi >>> 0) << 32n) | BigInt(~lo >>> 0);
}

// The x-amz-checksum-* headers S3 reads, the name S3 gives each in its messages, and the size of
// the digest in bytes.
const CHECKSUMS = {
  'x-amz-checksum-crc32': { name: 'CRC32', bytes: 4, make: () => crcHash((chunk, crc) => zlib.crc32(chunk, crc), 0, 4) },
  'x-amz-checksum-crc32c': { name: 'CRC32C', bytes: 4, make: () => crcHash(crc32cStep, 0, 4) },
  'x-amz-checksum-crc64nvme': { name: 'CRC64NVME', bytes: 8, make: () => crcHash(crc64nvmeStep, 0n, 8) },
  'x-amz-checksum-sha1': { name: 'SHA1', bytes: 20, make: () => crypto.createHash('sha1') },
  'x-amz-checksum-sha256': { name: 'SHA256', bytes: 32, make: () => crypto.createHash('sha256') },
};

// The bytes of Text when it is the canonical base64 of exactly Size bytes, else null.
function base64Of(text, size) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) return null;
  const bytes = Buffer.from(text, 'base64');
  return bytes.length === size && bytes.toString('base64') === text ? bytes : null;
}

// The digests a request's headers announce, each with a hash to feed the body to; throws S3's
// InvalidDigest (a Content-MD5 that is not the base64 of 16 bytes) or InvalidRequest (a checksum
// value that is not one, or two checksums at once) before any of the body is read.
function announcedDigests(headers) {
  const digests = [];
  if (headers['content-md5'] !== undefined) {
    const given = headers['content-md5'];
    if (!base64Of(given, 16)) {
      throw new S3Error('InvalidDigest', 'The Content-MD5 you specified was invalid.', { 'Content-MD5': given });
    }
    digests.push({ header: 'content-md5', given, hash: crypto.createHash('md5') });
  }
  const checksums = Object.keys(CHECKSUMS).filter(header => headers[header] !== undefined);
  if (checksums.length > 1) {
    throw new S3Error('InvalidRequest',
      'Expecting a single x-amz-checksum- header. Multiple checksum Types are not allowed.');
  }
  for (const header of checksums) {
    const given = headers[header];
    if (!base64Of(given, CHECKSUMS[header].bytes)) {
      throw new S3Error('InvalidRequest', `Value for ${header} header is invalid.`);
    }
    digests.push({ header, given, hash: CHECKSUMS[header].make() });
  }
  return digests;
}

// Throws S3's BadDigest for the first digest the body received does not have.
function checkDigests(digests) {
  for (const digest of digests) {
    const calculated = digest.hash.digest().toString('base64');
    if (calculated === digest.given) continue;
    if (digest.header === 'content-md5') {
      throw new S3Error('BadDigest', 'The Content-MD5 you specified did not match what we received.', {
        ExpectedDigest: Buffer.from(digest.given, 'base64').toString('hex'),
        CalculatedDigest: calculated,
      });
    }
    throw new S3Error('BadDigest', `The ${CHECKSUMS[digest.header].name} you specified did not match the calculated checksum.`);
  }
}

module.exports = { announcedDigests, checkDigests };
