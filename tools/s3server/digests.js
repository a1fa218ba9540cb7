'use strict';
// What a client says of its body (Content-MD5, x-amz-checksum-*), checked as S3 checks it: a value
// that cannot be a digest is refused before the body is read, and a body whose digest differs from
// the one given is refused once received, before it takes anyone's place.

const crypto = require('crypto');
const zlib = require('zlib');
const S3Error = require('s3rver/lib/models/error');

// CRC-32C (Castagnoli), which neither Node nor zlib offer.
const CRC32C_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0x82f63b78 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// A running CRC as a hash object: update(chunk), digest() giving the four bytes big-endian.
function crcHash(step) {
  let crc = 0;
  return {
    update(chunk) { crc = step(chunk, crc); },
    digest() {
      const out = Buffer.alloc(4);
      out.writeUInt32BE(crc >>> 0);
      return out;
    },
  };
}

function crc32cStep(chunk, crc) {
  let c = ~crc >>> 0;
  for (let i = 0; i < chunk.length; i++) c = CRC32C_TABLE[(c ^ chunk[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

// The x-amz-checksum-* headers S3 reads, the name S3 gives each in its messages, and the size of
// the digest in bytes.
const CHECKSUMS = {
  'x-amz-checksum-crc32': { name: 'CRC32', bytes: 4, make: () => crcHash((chunk, crc) => zlib.crc32(chunk, crc)) },
  'x-amz-checksum-crc32c': { name: 'CRC32C', bytes: 4, make: () => crcHash(crc32cStep) },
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
