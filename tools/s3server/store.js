'use strict';
// s3rver's file-system store with keys that cannot reach the file system: an object's files are
// named by the SHA-256 of its key, flat in its bucket's folder, with the key itself kept in a
// file beside them. So every key S3 allows can be stored (".." segments, absolute-looking keys,
// a key naming another bucket's path, long segments, 1,024-byte keys, CR, LF and NUL) and
// "a/../y.txt" is an object of its own, as on S3; nothing is written outside the data folder.
// Bucket names must be names S3 allows, so that none of them names a path either.

const crypto = require('crypto');
const fs = require('fs-extra');
const http = require('http');
const path = require('path');
const { Transform } = require('stream');
const { pipeline } = require('stream/promises');
const FilesystemStore = require('s3rver/lib/stores/filesystem');
const S3Error = require('s3rver/lib/models/error');
const S3Object = require('s3rver/lib/models/object');

const SUFFIX = '._S3rver_';

function validBucketName(name) {
  return typeof name === 'string' && name.length >= 3 && name.length <= 63 &&
    /^[a-z0-9][a-z0-9.-]*[a-z0-9]$/.test(name) && !name.includes('..');
}

function keyHash(key) {
  return crypto.createHash('sha256').update(Buffer.from(key, 'utf8')).digest('hex');
}

function byteCompare(a, b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

class SafeStore extends FilesystemStore {
  constructor(rootDirectory) {
    super(rootDirectory);
    this.indexes = new Map();  // bucket -> Set of keys, read from disk on first use
  }

  getBucketPath(bucket) {
    if (!validBucketName(bucket)) {
      const err = new Error(`invalid bucket name ${JSON.stringify(bucket)}`);
      err.code = 'EINVALIDBUCKET';
      throw err;
    }
    return path.join(this.rootDirectory, bucket);
  }

  getResourcePath(bucket, key = '', resource) {
    // Bucket-wide resources (uploads, configurations) keep their names; they never collide
    // with an object's, which start with a 64-digit hash.
    const name = key === '' ? '' : keyHash(key);
    return path.join(this.getBucketPath(bucket), `${name}${SUFFIX}${resource}`);
  }

  async index(bucket) {
    let keys = this.indexes.get(bucket);
    if (keys) return keys;
    keys = new Set();
    const folder = this.getBucketPath(bucket);
    let names = [];
    try {
      names = await fs.readdir(folder);
    } catch (err) {
      if (err.code !== 'ENOENT') throw err;
    }
    for (const name of names) {
      if (!name.endsWith(`${SUFFIX}key`) || name.length !== 64 + SUFFIX.length + 3) continue;
      const hash = name.slice(0, 64);
      if (!(await fs.pathExists(path.join(folder, `${hash}${SUFFIX}object`)))) continue;
      keys.add((await fs.readFile(path.join(folder, name))).toString('utf8'));
    }
    this.indexes.set(bucket, keys);
    return keys;
  }

  async remember(bucket, key) {
    await fs.writeFile(this.getResourcePath(bucket, key, 'key'), key);
    (await this.index(bucket)).add(key);
  }

  async getBucket(bucket) {
    if (!validBucketName(bucket)) return null;
    return super.getBucket(bucket);
  }

  async deleteBucket(bucket) {
    this.indexes.delete(bucket);
    return super.deleteBucket(bucket);
  }

  reset() {
    this.indexes.clear();
    super.reset();
  }

  // An object is replaced by a whole body or not at all, as on S3: the bytes go to a file of
  // their own, which takes the object's place only once all that Content-Length announced has
  // arrived. A body that ends short, or whose client went away, is refused with IncompleteBody
  // and the stored object stays as it was.
  async putObject(object) {
    const objectPath = this.getResourcePath(object.bucket, object.key, 'object');
    await fs.mkdirp(path.dirname(objectPath));
    const partPath = `${objectPath}.part-${crypto.randomBytes(8).toString('hex')}`;
    const md5Context = crypto.createHash('md5');
    let size = 0;
    const count = new Transform({
      transform(chunk, encoding, callback) {
        md5Context.update(chunk);
        size += chunk.length;
        callback(null, chunk);
      },
    });
    const source = Buffer.isBuffer(object.content) ? [object.content] : object.content;
    const incomplete = () => new S3Error('IncompleteBody',
      'You did not provide the number of bytes specified by the Content-Length HTTP header');
    const request = object.content instanceof http.IncomingMessage ? object.content : null;
    try {
      await pipeline(source, count, fs.createWriteStream(partPath));
      const announced = request && request.headers['content-length'];
      if (request && (!request.complete || (announced !== undefined && size !== Number(announced)))) throw incomplete();
    } catch (err) {
      await fs.remove(partPath);
      throw request && !request.complete ? incomplete() : err;
    }
    await fs.rename(partPath, objectPath);
    const md5 = md5Context.digest('hex');
    await this.putMetadata(object.bucket, object.key, object.metadata, md5);
    await this.remember(object.bucket, object.key);
    return { size, md5 };
  }

  async copyObject(srcBucket, srcKey, destBucket, destKey, replacementMetadata) {
    const result = await super.copyObject(srcBucket, srcKey, destBucket, destKey, replacementMetadata);
    await this.remember(destBucket, destKey);
    return result;
  }

  async deleteObject(bucket, key) {
    (await this.index(bucket)).delete(key);
    await Promise.all(['object', 'object.md5', 'metadata.json', 'key'].map(resource =>
      fs.unlink(this.getResourcePath(bucket, key, resource)).catch(err => {
        if (err.code !== 'ENOENT') throw err;
      })));
  }

  // The keys and common prefixes after StartAfter under Prefix, in S3's (byte) order; no
  // metadata is read, so a page of a large bucket costs only its own objects.
  async listKeys(bucket, { prefix = '', delimiter = '', startAfter = '' } = {}) {
    const items = [];
    const prefixes = new Set();
    for (const key of await this.index(bucket)) {
      if (!key.startsWith(prefix)) continue;
      if (delimiter) {
        const at = key.indexOf(delimiter, prefix.length);
        if (at !== -1) {
          prefixes.add(key.slice(0, at + delimiter.length));
          continue;
        }
      }
      items.push({ key });
    }
    for (const p of prefixes) items.push({ key: p, prefix: true });
    return items.filter(i => byteCompare(i.key, startAfter) > 0).sort((a, b) => byteCompare(a.key, b.key));
  }

  async listObjects(bucket, options) {
    const { maxKeys = Infinity } = options;
    const items = await this.listKeys(bucket, options);
    const keys = items.filter(i => !i.prefix).map(i => i.key);
    const page = keys.slice(0, maxKeys);
    const metadata = await Promise.all(page.map(key => this.getMetadata(bucket, key).catch(err => {
      if (err.code === 'ENOENT') return undefined;
      throw err;
    })));
    return {
      objects: page.map((key, i) => metadata[i] && new S3Object(bucket, key, null, metadata[i])).filter(Boolean),
      commonPrefixes: items.filter(i => i.prefix).map(i => i.key),
      isTruncated: keys.length > page.length,
    };
  }
}

module.exports = { SafeStore, validBucketName, byteCompare };
