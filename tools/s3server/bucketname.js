'use strict';
// The names S3 refuses for a new bucket beyond those no bucket may have (validBucketName in
// store.js, which names the buckets the store keeps): each dot-separated label starting and ending
// with a letter or a digit, no name in the form of an IP address, and none with a prefix or suffix
// S3 keeps for itself. A bucket the server makes, at start (--bucket) or by a PUT, is one S3 would
// make; one made before under such a name is still served.

const RESERVED_PREFIXES = ['xn--', 'sthree-', 'amzn-s3-demo-'];
const RESERVED_SUFFIXES = ['-s3alias', '--ol-s3', '.mrap', '--x-s3', '--table-s3'];

// Why S3 would not make a bucket of this name ('' when it would). The name is one validBucketName
// takes.
function newBucketNameProblem(name) {
  if (name.split('.').some(label => !/^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$/.test(label))) {
    return 'each label of a bucket name (between dots) starts and ends with a lowercase letter or a digit';
  }
  if (/^\d+\.\d+\.\d+\.\d+$/.test(name)) return 'a bucket name is not in the form of an IP address';
  const prefix = RESERVED_PREFIXES.find(p => name.startsWith(p));
  if (prefix) return `a bucket name does not start with "${prefix}", which S3 keeps for itself`;
  const suffix = RESERVED_SUFFIXES.find(s => name.endsWith(s));
  if (suffix) return `a bucket name does not end with "${suffix}", which S3 keeps for itself`;
  return '';
}

module.exports = { newBucketNameProblem };
