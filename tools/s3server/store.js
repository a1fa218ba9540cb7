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
const { Readable, Transform } = require('stream');
const { pipeline } = require('stream/promises');
const FilesystemStore = require('s3rver/lib/stores/filesystem');
const S3Bucket = require('s3rver/lib/models/bucket');
const S3Error = require('s3rver/lib/models/error');
const S3Object = require('s3rver/lib/models/object');
const { announcedDigests, checkDigests } = require('./digests');
const { Gate, Serial } = require('./locks');
const { pauseAt } = require('./pause');
const { kindOf, tell, standing, standingAsync, setAside, realFolder, realFolderAsync, notRegular, tellRefused, readRegularSync } = require('./standins');

const SUFFIX = '._S3rver_';
// The file beside an object that holds its key; a body being received (PART) is named after its
// object's file, or an upload's part number, and a random tag.
const KEY_FILE = /^[0-9a-f]{64}\._S3rver_key$/;
// An object's files, as a version of it is moved into place: its body last, so that wherever a
// body is, its key is beside it.
const VERSION_FILES = ['object.md5', 'metadata.json', 'key', 'object'];
// The folder a version of an object is made in, beside the object's files, named after them and a
// tag that ends as the part files' (STAGED); once the version has taken the object's place, the
// same folder as COMMITTED, one per object at most (the steps on an object run one at a time).
const STAGED = /^[0-9a-f]{64}\._S3rver_staged-[0-9a-f]{16}$/;
const COMMITTED = /^[0-9a-f]{64}\._S3rver_committed$/;
const PART = /^(?:[0-9a-f]{64}\._S3rver_object|[1-9][0-9]*)\.part-[0-9a-f]{16}$/;

function validBucketName(name) {
  return typeof name === 'string' && name.length >= 3 && name.length <= 63 &&
    /^[a-z0-9][a-z0-9.-]*[a-z0-9]$/.test(name) && !name.includes('..');
}

function keyHash(key) {
  return crypto.createHash('sha256').update(Buffer.from(key, 'utf8')).digest('hex');
}

// S3's order of keys, that of their UTF-8 bytes, worked out from the UTF-16 units: the same but
// where a surrogate meets a unit from U+E000 up, whose UTF-8 sorts before a surrogate pair's.
function byteCompare(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    let x = a.charCodeAt(i);
    let y = b.charCodeAt(i);
    if (x === y) continue;
    if (x >= 0xd800 && y >= 0xd800) {
      x += x >= 0xe000 ? -0x800 : 0x2000;
      y += y >= 0xe000 ? -0x800 : 0x2000;
    }
    return x - y;
  }
  return a.length - b.length;
}

// Where a key goes among Keys, kept in S3's order: its index, and whether it is there.
function place(keys, key) {
  let low = 0;
  let high = keys.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    const order = byteCompare(keys[middle], key);
    if (order === 0) return { at: middle, found: true };
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return { at: low, found: false };
}

// The keys of one bucket's objects in S3's order, one array of them and nothing else per key. It
// is read from the bucket's folder while the server serves: until then it keeps each change made
// meanwhile (Changed: key -> whether it stands), which outweighs what the reading finds of that
// key, and a listing waits for it (inOrder).
class KeyIndex {
  constructor() {
    this.keys = [];
    this.changed = new Map();
    this.ready = new Promise((resolve, reject) => {
      this.settle = { resolve, reject };
    });
    this.ready.catch(() => {});
  }

  add(key) {
    if (this.changed) {
      this.changed.set(key, true);
      return;
    }
    const { at, found } = place(this.keys, key);
    if (!found) this.keys.splice(at, 0, key);
  }

  delete(key) {
    if (this.changed) {
      this.changed.set(key, false);
      return;
    }
    const { at, found } = place(this.keys, key);
    if (found) this.keys.splice(at, 1);
  }

  // A key the folder holds, found by the reading.
  found(key) {
    this.keys.push(key);
  }

  // The reading is done: what it found of the keys that did not change meanwhile, and those that
  // changed as they stand now, in order and each once (a folder read while it changes may name a
  // file twice).
  loaded() {
    const changed = this.changed;
    const keys = this.keys.filter(key => !changed.has(key));
    for (const [key, stands] of changed) {
      if (stands) keys.push(key);
    }
    keys.sort(byteCompare);
    this.keys = keys.filter((key, i) => i === 0 || key !== keys[i - 1]);
    this.changed = null;
    this.settle.resolve();
  }

  failed(err) {
    this.settle.reject(err);
  }

  // Whether the folder has not been read whole yet.
  reading() {
    return this.changed !== null;
  }

  async inOrder() {
    await this.ready;
    return this.keys;
  }
}

// What of a request's metadata an object keeps: the headers S3 stores and the user's own.
function storedMetadata(metadata = {}) {
  const kept = {};
  for (const [name, value] of Object.entries(metadata)) {
    if (S3Object.ALLOWED_METADATA.includes(name) || name.startsWith('x-amz-meta-')) kept[name] = value;
  }
  return kept;
}

function unlinkIfThere(file) {
  try {
    fs.unlinkSync(file);
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
  }
}

// Whether what the server writes is flushed to the disk before it is answered as stored; only a
// measure of what the flushes cost turns it off (VELMORA_S3SERVER_NO_FLUSH=1).
const FLUSH = process.env.VELMORA_S3SERVER_NO_FLUSH !== '1';

// Flushes a file or a folder (its names) to the disk.
async function flush(file) {
  if (!FLUSH) return;
  const fd = await fs.open(file, fs.constants.O_RDONLY);
  try {
    await fs.fsync(fd);
  } finally {
    await fs.close(fd);
  }
}

// A file of the store opened for reading as it is: never a link followed, never blocked on a FIFO,
// and a regular file or nothing (ENOTREGULAR); a missing file is ENOENT. Its descriptor and its
// status.
async function openRegular(file) {
  let fd;
  let stat;
  try {
    fd = await fs.open(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW);
  } catch (err) {
    if (err.code === 'ELOOP') throw notRegular(file, null);
    throw err;
  }
  try {
    stat = await fs.fstat(fd);
    if (!stat.isFile()) throw notRegular(file, stat);
  } catch (err) {
    await fs.close(fd);
    throw err;
  }
  return { fd, stat };
}

// The bytes of a small file of the store (at most Limit), opened as openRegular opens it.
async function readRegular(file, limit) {
  const { fd, stat } = await openRegular(file);
  try {
    const buffer = Buffer.alloc(Math.min(stat.size, limit) + 1);
    let length = 0;
    for (let got; length < buffer.length && (got = (await fs.read(fd, buffer, length, buffer.length - length, length)).bytesRead) > 0;) {
      length += got;
    }
    if (length > limit) throw new Error(`${path.basename(file)} is larger than ${limit} bytes`);
    if (length === buffer.length) throw new Error(`${path.basename(file)} grew while it was read`);
    return buffer.subarray(0, length);
  } finally {
    await fs.close(fd);
  }
}

// The MD5 of what the file opened as Fd holds, read from its start; the file stays open.
function fdMd5(fd) {
  return new Promise((resolve, reject) => {
    const md5Context = crypto.createHash('md5');
    fs.createReadStream(null, { fd, start: 0, autoClose: false })
      .on('error', reject)
      .on('data', chunk => md5Context.update(chunk))
      .on('end', () => resolve(md5Context.digest('hex')));
  });
}

// An object whose files cannot be read as the server wrote them: S3's InternalError for its own
// requests; a listing passes it over, or lists it from what can be known.
function damagedObject(bucket, key, why) {
  const err = new S3Error('InternalError', 'We encountered an internal error. Please try again.');
  err.damaged = `the object ${JSON.stringify(key)} of the bucket ${bucket} cannot be read (${why})`;
  return err;
}

function noSuchBucket(bucket) {
  return new S3Error('NoSuchBucket', 'The specified bucket does not exist', { BucketName: bucket });
}

// The names in Folder, read at once; none when there is no such folder, or when what stands there
// is not a folder of its own (Role names it in the log).
function namesIn(folder, role) {
  if (!realFolder(folder, role)) return [];
  try {
    return fs.readdirSync(folder);
  } catch (err) {
    if (err.code === 'ENOENT' || err.code === 'ENOTDIR') return [];
    throw err;
  }
}

// Removes File when it is a regular file, as the server makes the files it removes by their names;
// anything else standing there is set aside. Nothing there is nothing to do.
function removeFile(file) {
  const stat = standing(file);
  if (!stat) return;
  if (!stat.isFile()) {
    setAside(file, kindOf(stat));
    return;
  }
  unlinkIfThere(file);
}

// The files a version's folder holds, as the server writes them: the object's files and, for a
// Complete, the upload it completes.
const VERSION_FOLDER_FILES = [...VERSION_FILES, 'upload'];

// What in a version's Folder is not what the server writes there (a file of another name, or one
// of its names that is not a regular file): empty when there is nothing such.
function foreignInVersion(folder) {
  const foreign = [];
  for (const name of fs.readdirSync(folder)) {
    const stat = VERSION_FOLDER_FILES.includes(name) ? standing(path.join(folder, name)) : null;
    if (!stat || !stat.isFile()) foreign.push(`${name}${stat ? ` (${kindOf(stat)})` : ''}`);
  }
  return foreign;
}

// What stands at a version's Folder (Stat) for the log: what the server never makes there, or a
// version All the same (left by no step on its object).
function describeVersion(folder, stat, all) {
  if (!stat.isDirectory()) return kindOf(stat);
  const foreign = foreignInVersion(folder);
  return foreign.length ? `a folder holding ${foreign.join(', ')}` : all;
}

// Removes a version's Folder with the files the server wrote in it; a folder holding anything else
// is set aside whole.
function removeVersionFolder(folder) {
  const foreign = foreignInVersion(folder);
  if (foreign.length) {
    setAside(folder, `a folder holding ${foreign.join(', ')}`);
    return;
  }
  for (const name of VERSION_FOLDER_FILES) unlinkIfThere(path.join(folder, name));
  fs.rmdirSync(folder);
}

// Removes what a stopped server left of its making at File: a body being received (a regular file)
// or a version being made (a folder); anything else there is set aside. What cannot be removed
// stays, named, and stops no reading of its bucket.
function removeLeftover(file, isFolder) {
  try {
    const stat = standing(file);
    if (!stat) return;
    if (isFolder && stat.isDirectory()) removeVersionFolder(file);
    else if (!isFolder && stat.isFile()) unlinkIfThere(file);
    else setAside(file, kindOf(stat));
  } catch (err) {
    tell(`${file} cannot be removed (${err.code || err.message}); it is left as it is`);
  }
}

// Removes an upload's Folder (a folder of its own) with the files the server writes there (its key,
// its metadata, its parts and the bodies of parts being received); a folder holding anything else
// is set aside whole.
function removeUploadFolder(folder) {
  // A part being received meanwhile may add its body after the names were read: read again.
  for (let attempt = 0; attempt < 3; attempt++) {
    const foreign = [];
    const names = fs.readdirSync(folder);
    for (const name of names) {
      const ours = ['key', 'metadata'].includes(name) || /^[1-9][0-9]*$/.test(name) || PART.test(name);
      const stat = ours ? standing(path.join(folder, name)) : null;
      if (!ours || (stat && !stat.isFile())) foreign.push(`${name}${stat ? ` (${kindOf(stat)})` : ''}`);
    }
    if (foreign.length) {
      setAside(folder, `a folder holding ${foreign.join(', ')}`);
      return;
    }
    for (const name of names) unlinkIfThere(path.join(folder, name));
    try {
      fs.rmdirSync(folder);
      return;
    } catch (err) {
      if (err.code !== 'ENOTEMPTY' && err.code !== 'EEXIST') throw err;
    }
  }
  setAside(folder, 'an upload still receiving parts');
}

// Removes the bodies being received in the upload folder Folder (the store's own part files,
// nothing else).
function removeParts(folder) {
  for (const name of namesIn(folder, "an upload's folder")) {
    if (PART.test(name)) removeFile(path.join(folder, name));
  }
}

class SafeStore extends FilesystemStore {
  constructor(rootDirectory) {
    super(rootDirectory);
    this.indexes = new Map();  // bucket -> its KeyIndex, read from disk once
    this.objectLocks = new Map();  // "bucket/key" -> the end of the steps queued on that object
    this.unfinished = new Map();  // "bucket/key" -> a committed version whose files are not all in place
    this.buckets = new Gate();  // a bucket's delete alone, the writes into it together
    this.uploads = new Serial();  // "bucket/uploadId": its parts' arrival, its Complete and its abort one at a time
    // Ends the tag of each part file this server makes, which its reading of a folder keeps.
    this.runTag = crypto.randomBytes(4).toString('hex');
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

  // The index of Bucket's objects, shared by every caller so that what each PUT and DELETE
  // applies stays: read from the bucket's folder in the background from its first use on (the
  // server starts every bucket's at open); a bucket made later starts empty.
  index(bucket) {
    let keys = this.indexes.get(bucket);
    if (!keys) {
      keys = new KeyIndex();
      this.indexes.set(bucket, keys);
      this.readIndex(bucket, keys);
    }
    return keys;
  }

  // Reads into Keys the key of each object Bucket's folder holds (whose body is there), and
  // removes the bodies an earlier server left half received (part files not of this run). Read in
  // steps of STEP names, each at once (a folder's names and small files read through the thread
  // pool cost several times as much), the server serving between them: a request waits for a few
  // milliseconds at most, and a small folder is read whole before the server says it listens. No
  // array of every name is held: a key file and its body meet in Waiting, whichever comes first.
  async readIndex(bucket, keys) {
    const STEP = 512;
    const folder = this.getBucketPath(bucket);
    const buffer = Buffer.alloc(4096);
    const waiting = new Map();  // hash -> the key read (its body not met yet), or true (a body met)
    const committed = [];  // the versions a stopped server committed and left
    const readKey = name => {
      let fd;
      try {
        // Never blocks on a FIFO, follows no link out of the folder, and takes nothing but a
        // regular file for a key file.
        fd = fs.openSync(path.join(folder, name), fs.constants.O_RDONLY | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW);
      } catch (err) {
        if (err.code === 'ENOENT' || err.code === 'ELOOP') return null;  // deleted meanwhile, or a link
        throw err;
      }
      try {
        if (!fs.fstatSync(fd).isFile()) return null;
        const length = fs.readSync(fd, buffer, 0, buffer.length, 0);
        if (length > 1024) return null;
        // A key file names its object only under its key's own hash, as GET finds it.
        const key = buffer.toString('utf8', 0, length);
        return keyHash(key) === name.slice(0, 64) ? key : null;
      } finally {
        fs.closeSync(fd);
      }
    };
    let dir = null;
    try {
      try {
        if (realFolder(folder, 'the bucket folder')) dir = fs.opendirSync(folder, { bufferSize: STEP });
      } catch (err) {
        if (err.code !== 'ENOENT' && err.code !== 'ENOTDIR') throw err;
      }
      for (let step = 0, entry; dir && (entry = dir.readSync()); step++) {
        if (step === STEP) {
          step = 0;
          await new Promise(resolve => setImmediate(resolve));
          if (this.indexes.get(bucket) !== keys) break;  // the bucket was deleted meanwhile
        }
        const name = entry.name;
        if (PART.test(name) || STAGED.test(name)) {
          if (!name.endsWith(this.runTag)) removeLeftover(path.join(folder, name), STAGED.test(name));
          continue;
        }
        if (COMMITTED.test(name)) {
          committed.push(name);
          continue;
        }
        const object = name.length === 64 + SUFFIX.length + 6 && name.endsWith(`${SUFFIX}object`);
        if (!object && !KEY_FILE.test(name)) continue;
        const hash = name.slice(0, 64);
        const met = waiting.get(hash);
        if (met === undefined) {
          const key = object ? true : readKey(name);
          if (key !== null) waiting.set(hash, key);
        } else if (object !== (met === true)) {
          waiting.delete(hash);
          const key = object ? met : readKey(name);
          if (key !== null) keys.found(key);
        }
      }
      await this.finishLeftVersions(bucket, committed, waiting);
      keys.loaded();
    } catch (err) {
      process.stderr.write(`s3server: the bucket ${bucket} cannot be read (${err.code || err.message}); its listings fail\n`);
      keys.failed(err);
    } finally {
      if (dir) dir.closeSync();
    }
  }

  // Puts in place each of the Committed versions a stopped server left in Bucket's folder, under its
  // object's lock (a request may have done so meanwhile), and removes the bodies it met that have
  // no key (Waiting's true): objects an earlier server was storing when it stopped, never answered as
  // stored. A body is never without its key while this server runs (a version's key goes into place
  // before its body, a DELETE takes the body first), so one found so at once is such a leftover. A
  // key that is there as anything else than a regular file is no leftover: its object is damaged,
  // and stays for a DELETE or a PUT.
  async finishLeftVersions(bucket, committed, waiting) {
    const folder = this.getBucketPath(bucket);
    for (const name of committed) {
      const key = this.leftVersionKey(path.join(folder, name));
      // One version that cannot be put in place fails its object alone, never the bucket's keys.
      if (key !== null) {
        await this.withObject(bucket, key, () => {}).catch(err => {
          tell(`the version ${path.join(folder, name)} cannot be put in place (${err.code || err.message})`);
        });
      }
    }
    for (const [hash, met] of waiting) {
      if (met !== true) continue;
      const file = resource => path.join(folder, `${hash}${SUFFIX}${resource}`);
      if (standing(file('object')) && !standing(file('key'))) {
        for (const resource of VERSION_FILES) removeLeftover(file(resource), false);
      }
    }
  }

  // The key of the version a stopped server committed in Folder: read from its folder, or from its
  // place once that much was moved. A version that is not as the server writes one (Folder not a
  // folder of its own, a file of it not a regular file, or something else in it, a key that is not
  // the folder's) is set aside whole: null then, as when nothing stands there any more.
  leftVersionKey(folder) {
    const stat = standing(folder);
    if (!stat) return null;
    const foreign = stat.isDirectory() ? foreignInVersion(folder) : [];
    if (!stat.isDirectory() || foreign.length) {
      setAside(folder, stat.isDirectory() ? `a folder holding ${foreign.join(', ')}` : kindOf(stat));
      return null;
    }
    const hash = path.basename(folder).slice(0, 64);
    let key = null;
    for (const file of [path.join(folder, 'key'), path.join(path.dirname(folder), `${hash}${SUFFIX}key`)]) {
      try {
        key = readRegularSync(file, 1024).toString('utf8');
        break;
      } catch (err) {
        if (err.code !== 'ENOENT') break;
      }
    }
    if (key === null || keyHash(key) !== hash) {
      setAside(folder, 'a version whose key cannot be read');
      return null;
    }
    return key;
  }

  // Makes the store ready before the server takes requests: each bucket's index starts being read,
  // and the bodies of uploads' parts a server stopped while receiving them left behind are
  // removed (this server has begun no request yet, so every part file there is such a leftover;
  // the server holds the data folder alone).
  open() {
    let entries = [];
    try {
      entries = fs.readdirSync(this.rootDirectory, { withFileTypes: true });
    } catch (err) {
      if (err.code !== 'ENOENT') throw err;
    }
    for (const entry of entries) {
      // A bucket is a folder of its own: through a link or anything else nothing is served.
      if (!validBucketName(entry.name) || !realFolder(this.getBucketPath(entry.name), 'the bucket folder')) continue;
      const bucket = entry.name;
      const uploads = this.getResourcePath(bucket, undefined, 'uploads');
      for (const uploadId of namesIn(uploads, "the bucket's folder of uploads")) {
        if (/^[0-9a-f]{32}$/.test(uploadId)) removeParts(path.join(uploads, uploadId));
      }
      this.index(bucket);
    }
  }

  // Moves the files of a committed version (Folder) into its object's place, then removes the upload
  // it completes, if any, and the folder. Files already moved are passed over: a version whose moving
  // was cut short is finished the same way. Synchronous, so that no other step sees it half moved.
  // What stands in the object's place that no version could be renamed over (a folder) is set aside.
  finishVersion(bucket, folder) {
    const hash = path.basename(folder).slice(0, 64);
    for (const resource of VERSION_FILES) {
      const from = path.join(folder, resource);
      const to = path.join(this.getBucketPath(bucket), `${hash}${SUFFIX}${resource}`);
      try {
        fs.renameSync(from, to);
      } catch (err) {
        if (err.code === 'ENOENT') continue;
        if (err.code !== 'EISDIR' && err.code !== 'ENOTEMPTY' && err.code !== 'EEXIST') throw err;
        setAside(to, 'a folder');
        fs.renameSync(from, to);
      }
    }
    let upload = '';
    try {
      upload = readRegularSync(path.join(folder, 'upload'), 32).toString('latin1');
    } catch (err) {
      // The version stands all the same; the upload it names, if any, stays as uploads left do.
      if (err.code !== 'ENOENT') tell(`the upload of ${folder} cannot be read (${err.code || err.message}); it is not removed`);
    }
    if (/^[0-9a-f]{32}$/.test(upload)) this.removeUpload(bucket, upload);
    removeVersionFolder(folder);
  }

  // Removes the folder of Bucket's upload Id with what it holds, when it is a folder of its own in
  // the bucket's own folder of uploads; through anything else nothing is removed.
  removeUpload(bucket, uploadId) {
    const uploads = this.getResourcePath(bucket, undefined, 'uploads');
    const folder = path.join(uploads, uploadId);
    if (realFolder(uploads, "the bucket's folder of uploads") && realFolder(folder, "an upload's folder")) removeUploadFolder(folder);
  }

  // The index follows the objects: changed only by a step that holds the object.
  remember(bucket, key) {
    this.index(bucket).add(key);
  }

  forget(bucket, key) {
    this.index(bucket).delete(key);
  }

  // A bucket is a folder of its own in the data folder; what else stands at its name is no bucket
  // (a link is not followed), and is named in the log.
  async getBucket(bucket) {
    if (!validBucketName(bucket)) return null;
    const stat = await realFolderAsync(this.getBucketPath(bucket), 'the bucket folder');
    return stat ? new S3Bucket(bucket, stat.birthtime) : null;
  }

  // A bucket made where something else stands at its name is refused, saying what stands there.
  async putBucket(bucket) {
    const folder = this.getBucketPath(bucket);
    try {
      await fs.mkdir(folder, 0o755);
    } catch (err) {
      if (err.code !== 'EEXIST') throw err;
    }
    const made = await this.getBucket(bucket);
    if (!made) {
      const stat = await standingAsync(folder);
      throw new Error(`the bucket folder ${folder} is ${stat ? kindOf(stat) : 'gone'}; the server never makes it so: ` +
        'remove it and start again');
    }
    return made;
  }

  // No bucket or object configuration is served (their subresources are NotImplemented), so none is
  // read: a file at such a name is nothing of the server's.
  async getSubresource() {
    return null;
  }

  // A bucket is deleted while no write into it goes on, and only when it holds no object then.
  async deleteBucket(bucket) {
    return this.buckets.exclusive(bucket, async () => {
      if (!(await this.getBucket(bucket))) throw noSuchBucket(bucket);
      if ((await this.index(bucket).inOrder()).length) {
        throw new S3Error('BucketNotEmpty', 'The bucket you tried to delete is not empty', { BucketName: bucket });
      }
      this.indexes.delete(bucket);
      return super.deleteBucket(bucket);
    });
  }

  // Runs Work, a write into Bucket, with no delete of the bucket meanwhile; NoSuchBucket when it
  // is not there.
  async intoBucket(bucket, work) {
    return this.buckets.shared(bucket, async () => {
      if (!(await this.getBucket(bucket))) throw noSuchBucket(bucket);
      return work();
    });
  }

  // An upload's folder is made new in the bucket's folder of uploads, which is made a folder of its
  // own where something else stood (set aside).
  async initiateUpload(bucket, key, uploadId, metadata) {
    return this.intoBucket(bucket, async () => {
      const uploads = this.getResourcePath(bucket, undefined, 'uploads');
      const stat = await standingAsync(uploads);
      if (stat && !stat.isDirectory()) setAside(uploads, kindOf(stat));
      await fs.mkdir(uploads, 0o755).catch(err => {
        if (err.code !== 'EEXIST') throw err;
      });
      const folder = path.join(uploads, uploadId);
      await fs.mkdir(folder);
      await fs.writeFile(path.join(folder, 'key'), key, { flag: 'wx' });
      await fs.writeFile(path.join(folder, 'metadata'), JSON.stringify(metadata), { flag: 'wx' });
    });
  }

  reset() {
    this.indexes.clear();
    super.reset();
  }

  // Runs Work alone among the store's other steps on the same object: a reader takes an object's
  // body and its metadata together, and a writer puts both in place together, so that no one sees
  // one version's body with another's ETag.
  // A version committed and not yet all in place is put in place first.
  async withObject(bucket, key, work) {
    const name = `${bucket}/${key}`;
    const before = this.objectLocks.get(name) || Promise.resolve();
    const settle = () => {
      this.settleVersion(bucket, key);
      return work();
    };
    const run = before.then(settle, settle);
    const settled = run.catch(() => {});
    this.objectLocks.set(name, settled);
    try {
      return await run;
    } finally {
      if (this.objectLocks.get(name) === settled) this.objectLocks.delete(name);
    }
  }

  // A committed version of Key not yet all in place is put in place: one this server committed, or,
  // until the bucket's folder has been read, one a stopped server left.
  settleVersion(bucket, key) {
    const name = `${bucket}/${key}`;
    let folder = this.unfinished.get(name);
    if (!folder && this.index(bucket).reading()) {
      const left = this.getResourcePath(bucket, key, 'committed');
      if (this.leftVersionKey(left) === key) folder = left;
    }
    if (!folder) return;
    this.finishVersion(bucket, folder);
    this.unfinished.delete(name);
    this.remember(bucket, key);
  }

  // Receives a body into a file of its own beside Target; resolves with that file's name, the size
  // and the MD5 once all that Content-Length announced has arrived and the body has each digest its
  // request gave (Content-MD5, x-amz-checksum-*), the file flushed to the disk when Flushed. A body
  // that ends short, or whose client went away, is refused with IncompleteBody, one whose digest
  // differs with BadDigest, one the disk cannot take with InternalError, and leaves nothing.
  async receiveWhole(content, target, { flushed = false } = {}) {
    const request = content instanceof http.IncomingMessage ? content : null;
    const digests = request ? announcedDigests(request.headers) : [];
    const partPath = `${target}.part-${crypto.randomBytes(4).toString('hex')}${this.runTag}`;
    const md5Context = crypto.createHash('md5');
    let size = 0;
    const count = new Transform({
      transform(chunk, encoding, callback) {
        md5Context.update(chunk);
        for (const digest of digests) digest.hash.update(chunk);
        size += chunk.length;
        callback(null, chunk);
      },
    });
    const source = Buffer.isBuffer(content) ? [content] : content;
    const incomplete = () => new S3Error('IncompleteBody',
      'You did not provide the number of bytes specified by the Content-Length HTTP header');
    // Flushed as it is closed, with no other opening of it.
    const file = fs.createWriteStream(partPath, { flush: FLUSH && flushed });
    // The file's own failure, not the request's that the pipeline passes on to it.
    let writeError = null;
    file.on('error', err => {
      if (['open', 'write', 'fsync', 'close'].includes(err.syscall)) writeError = err;
    });
    try {
      await pipeline(source, count, file);
      const announced = request && request.headers['content-length'];
      if (request && (!request.complete || (announced !== undefined && size !== Number(announced)))) throw incomplete();
      checkDigests(digests);
    } catch (err) {
      await fs.remove(partPath).catch(() => {});  // what stays is removed at the next start
      // The server's own failure (a full disk, a file too large) is no fault of the client's
      // body: it is S3's InternalError, which clients retry.
      if (writeError) throw new S3Error('InternalError', 'We encountered an internal error. Please try again.');
      throw request && !request.complete ? incomplete() : err;
    }
    return { partPath, size, md5: md5Context.digest('hex') };
  }

  // An object is replaced by a whole version or not at all, as on S3: the bytes go to a file of
  // their own until all that Content-Length announced has arrived (a body that ends short, or whose
  // client went away, is refused with IncompleteBody); then the body, its MD5, its metadata and its
  // key are written into a folder of their own beside the object's files, which one rename commits.
  // A failure before that rename leaves the stored object as it was and is the server's
  // (InternalError); after it the new version stands, in the index too, and its files are moved
  // into place and its folder removed (by the next step on the object, or the next start, should
  // that be cut short). The body is received before the bucket is held, so that a client slow to
  // send it holds up no other write into the bucket nor its delete: the hold covers the commit. A
  // bucket not there is NoSuchBucket before the body is taken, or once it has been, if the bucket
  // was deleted meanwhile (with the body). Resolves with the version's size, MD5 and time.
  async putObject(object) {
    const { bucket, key } = object;
    if (!(await this.getBucket(bucket))) throw noSuchBucket(bucket);
    let received;
    try {
      received = await this.receiveWhole(object.content, this.getResourcePath(bucket, key, 'object'));
    } catch (err) {
      if (!(await this.getBucket(bucket))) throw noSuchBucket(bucket);
      throw err;
    }
    try {
      await pauseAt('put-received');
      return await this.intoBucket(bucket, () => this.storeVersion(object, received));
    } finally {
      await fs.remove(received.partPath).catch(() => {});  // what stays is removed at the next start
    }
  }

  // PutObject's work for a body that is not a client's (a Complete's parts), in a bucket held.
  async writeObject(object, upload = '') {
    const received = await this.receiveWhole(object.content, this.getResourcePath(object.bucket, object.key, 'object'));
    try {
      await pauseAt('put-received');
      return await this.storeVersion(object, received, upload);
    } finally {
      await fs.remove(received.partPath).catch(() => {});  // what stays is removed at the next start
    }
  }

  // Makes Received (receiveWhole's) the version of Object that stands, in a bucket held: staged
  // beside the object's files, committed under the object's lock, the commit flushed before it is
  // answered. Upload names the multipart upload the version completes, which goes with it.
  async storeVersion(object, { partPath, size, md5 }, upload = '') {
    const { bucket, key } = object;
    const { folder, modified } = await this.stage(bucket, key, { partPath, md5, metadata: object.metadata, upload });
    const committed = this.getResourcePath(bucket, key, 'committed');
    try {
      await pauseAt('version-staged');
      await this.withObject(bucket, key, async () => {
        try {
          await fs.rename(folder, committed).catch(async err => {
            // What stands at the committed name now was left by no step on the object (each
            // finishes or sets aside the version before the next): it is not the server's, and
            // gives way.
            if (err.code !== 'ENOTEMPTY' && err.code !== 'EEXIST' && err.code !== 'ENOTDIR') throw err;
            const stat = standing(committed);
            if (stat) setAside(committed, describeVersion(committed, stat, 'a version no step on the object left'));
            await fs.rename(folder, committed);
          });
        } catch (err) {
          throw new S3Error('InternalError', 'We encountered an internal error. Please try again.');
        }
        this.remember(bucket, key);
        try {
          this.finishVersion(bucket, committed);
        } catch (err) {
          this.unfinished.set(`${bucket}/${key}`, committed);
        }
      });
    } catch (err) {
      await fs.remove(folder).catch(() => {});  // else removed at the next start
      throw err;
    }
    // The commit itself: should the flush fail, the version stands all the same (it is served
    // from here on), and a restart finds it whole if the rename was kept.
    await flush(path.dirname(committed)).catch(err => {
      process.stderr.write(`s3server: the folder of the bucket ${bucket} cannot be flushed (${err.code || err.message})\n`);
    });
    return { size, md5, modified };
  }

  // Writes a version of Key into a folder of its own, every file of it and the folder's names on
  // the disk before the rename that will commit it; resolves with the folder and the body's time.
  // The flushes are made together, so that the disk has one wait for them all rather than one each
  // (the files are made first, so that the folder's flush holds their names). On any failure the
  // folder is removed and nothing has changed (InternalError).
  async stage(bucket, key, { partPath, md5, metadata, upload }) {
    const folder = this.getResourcePath(bucket, key, `staged-${crypto.randomBytes(4).toString('hex')}${this.runTag}`);
    const files = [['object.md5', md5], ['metadata.json', JSON.stringify(storedMetadata(metadata), null, 2)], ['key', key]];
    if (upload) files.push(['upload', upload]);
    try {
      await fs.mkdir(folder);
      await fs.rename(partPath, path.join(folder, 'object'));
      await Promise.all(files.map(([name, data]) => fs.writeFile(path.join(folder, name), data, { flag: 'wx' })));
      const [stat] = await Promise.all([
        fs.stat(path.join(folder, 'object')),
        flush(folder),
        ...['object', ...files.map(([name]) => name)].map(name => flush(path.join(folder, name))),
      ]);
      return { folder, modified: stat.mtime };
    } catch (err) {
      await fs.remove(folder).catch(() => {});  // else removed at the next start
      throw new S3Error('InternalError', 'We encountered an internal error. Please try again.');
    }
  }

  // An object stands while its body and its key are there; an object's metadata is read alone among
  // the steps on it.
  async getMetadata(bucket, key, options) {
    return this.withObject(bucket, key, async () => {
      const { metadata, fd } = await this.standingObject(bucket, key, options);
      await fs.close(fd);
      return metadata;
    });
  }

  // The object standing at Key: its metadata and its body, opened (Fd); ENOENT when there is none.
  // Each of its files is opened as it is, never through a link or blocking, and only a regular file
  // is read: an object whose body is not one is damaged (S3's InternalError, with the reason in
  // Damaged); one whose MD5 is missing or not one the server wrote has its body's; one whose
  // metadata cannot be read is damaged, or has none at all when its listing asks (ForListing),
  // which needs only its size and ETag.
  async standingObject(bucket, key, { forListing = false } = {}) {
    const file = resource => this.getResourcePath(bucket, key, resource);
    // Without its key file or its body, nothing stands (ENOENT).
    const keyStat = await fs.lstat(file('key'));
    let fd;
    let stat;
    try {
      ({ fd, stat } = await openRegular(file('object')));
    } catch (err) {
      if (err.code === 'ENOENT') throw err;
      const damaged = damagedObject(bucket, key, `its body: ${err.code === 'ENOTREGULAR' ? err.message : err.code || err.message}`);
      process.stderr.write(`s3server: ${damaged.damaged}\n`);
      throw damaged;
    }
    try {
      // The key file names the object as the start's reading takes it: a regular file of at most
      // 1,024 bytes holding the key (read by the object's own requests; a listing's keys were read so).
      if (!keyStat.isFile()) throw damagedObject(bucket, key, `its key file: key is ${kindOf(keyStat)}`);
      if (keyStat.size > 1024) throw damagedObject(bucket, key, 'its key file: key is larger than 1024 bytes');
      if (!forListing) {
        let named;
        try {
          named = await readRegular(file('key'), 1024);
        } catch (err) {
          throw damagedObject(bucket, key, `its key file: ${err.code === 'ENOTREGULAR' ? err.message : err.code || err.message}`);
        }
        if (!named.equals(Buffer.from(key, 'utf8'))) throw damagedObject(bucket, key, 'its key file: key names another key');
      }
      let md5 = null;
      try {
        md5 = (await readRegular(file('object.md5'), 32)).toString('latin1');
      } catch {
        // Missing, not a regular file, too long: the body's own is known.
      }
      if (!/^[0-9a-f]{32}$/.test(md5 || '')) md5 = await fdMd5(fd);
      let stored;
      try {
        stored = JSON.parse((await readRegular(file('metadata.json'), 1 << 20)).toString('utf8'));
        if (!stored || typeof stored !== 'object' || Array.isArray(stored)) throw new Error('not an object');
      } catch (err) {
        if (err.code === 'ENOENT') stored = {};
        else if (forListing) stored = {};
        else throw damagedObject(bucket, key, `its metadata: ${err.code || err.message}`);
      }
      const metadata = {
        ...stored,
        etag: JSON.stringify(md5),
        'last-modified': stat.mtime.toUTCString(),
        'content-length': stat.size,
      };
      return { metadata, fd };
    } catch (err) {
      await fs.close(fd);
      if (err.damaged) process.stderr.write(`s3server: ${err.damaged}\n`);
      throw err;
    }
  }

  // A damaged object stands all the same: it may be deleted.
  async existsObject(bucket, key) {
    try {
      await this.getMetadata(bucket, key);
      return true;
    } catch (err) {
      if (err.code === 'ENOENT') return false;
      if (err.damaged) return true;
      throw err;
    }
  }

  // The body is read from the file opened together with its metadata, whatever is put later.
  // Range is one range as a Range header gives it ({ start, end } with end left out for "to the
  // end", or { suffix } for the last bytes): the object comes with the span it resolves to, and
  // without content when no byte of it is in the object (S3's InvalidRange).
  async getObject(bucket, key, { range } = {}) {
    let opened;
    try {
      opened = await this.withObject(bucket, key, () => this.standingObject(bucket, key));
    } catch (err) {
      if (err.code === 'ENOENT') return null;
      throw err;
    }
    const { metadata, fd } = opened;
    const size = Number(metadata['content-length']);
    let span = null;
    if (range) {
      span = range.suffix !== undefined
        ? { start: Math.max(0, size - range.suffix), end: size - 1 }
        : { start: range.start, end: Math.min(range.end === undefined ? Infinity : range.end, size - 1) };
    }
    let content = null;
    if (span && span.end < span.start) {
      await fs.close(fd);
    } else {
      content = fs.createReadStream(null, span ? { fd, start: span.start, end: span.end } : { fd, start: 0 });
    }
    const object = new S3Object(bucket, key, content, metadata);
    if (span) object.range = span;
    return object;
  }

  // Through the whole-object path, from the source as it was when the copy began (NoSuchKey when
  // it is gone by then), its body closed however the copy ends. Resolves with the metadata of the
  // copy as stored, which a request deleting it meanwhile does not change.
  async copyObject(srcBucket, srcKey, destBucket, destKey, replacementMetadata) {
    const source = await this.getObject(srcBucket, srcKey);
    if (!source) throw new S3Error('NoSuchKey', 'The specified key does not exist.', { Key: srcKey });
    try {
      const copy = new S3Object(destBucket, destKey, source.content || Buffer.alloc(0), replacementMetadata || source.metadata);
      const { size, md5, modified } = await this.putObject(copy);
      return {
        ...storedMetadata(copy.metadata),
        etag: JSON.stringify(md5),
        'last-modified': modified.toUTCString(),
        'content-length': size,
      };
    } finally {
      if (source.content) source.content.destroy();
    }
  }

  // The folder of an upload that was initiated and is not complete (of Key, when given); anything
  // else (an id that is not one this store makes, which could name another folder, or a folder
  // reached through a link or not a folder at all) is NoSuchUpload, as on S3.
  async uploadFolder(bucket, uploadId, key) {
    const uploads = this.getResourcePath(bucket, undefined, 'uploads');
    const folder = path.join(uploads, String(uploadId));
    const noSuchUpload = () => new S3Error('NoSuchUpload', 'The specified upload does not exist. The upload ID may be invalid, ' +
      'or the upload may have been aborted or completed.', { UploadId: String(uploadId) });
    if (!/^[0-9a-f]{32}$/.test(String(uploadId))) throw noSuchUpload();
    if (!(await realFolderAsync(uploads, "the bucket's folder of uploads")) || !(await realFolderAsync(folder, "an upload's folder"))) {
      throw noSuchUpload();
    }
    let owner;
    try {
      owner = (await readRegular(path.join(folder, 'key'), 4096)).toString('utf8');
    } catch (err) {
      if (err.code === 'ENOTREGULAR') tellRefused(err);
      if (err.code === 'ENOENT' || err.code === 'ENOTDIR' || err.code === 'ENOTREGULAR') throw noSuchUpload();
      throw err;
    }
    if (key !== undefined && owner !== key) throw noSuchUpload();
    return folder;
  }

  // An aborted upload is gone with every part it holds; a Complete or a part on its way finishes
  // first.
  async abortUpload(bucket, key, uploadId) {
    await this.uploads.run(`${bucket}/${uploadId}`, async () => {
      removeUploadFolder(await this.uploadFolder(bucket, uploadId, key));
    });
  }

  // The parts an upload of Key holds, by number, each with its size, ETag and time.
  async listParts(bucket, key, uploadId) {
    const folder = await this.uploadFolder(bucket, uploadId, key);
    const numbers = (await fs.readdir(folder)).filter(name => /^[1-9][0-9]*$/.test(name)).map(Number).sort((a, b) => a - b);
    const parts = [];
    for (const number of numbers) {
      let fd;
      try {
        ({ fd } = await openRegular(path.join(folder, String(number))));
      } catch (err) {
        if (err.code === 'ENOTREGULAR') tellRefused(err);
        if (err.code === 'ENOENT' || err.code === 'ENOTREGULAR') continue;  // aborted or completed meanwhile, or no part of ours
        throw err;
      }
      try {
        const [stat, md5] = await Promise.all([fs.fstat(fd), fdMd5(fd)]);
        parts.push({ number, size: stat.size, modified: stat.mtime, etag: `"${md5}"` });
      } finally {
        await fs.close(fd);
      }
    }
    return parts;
  }

  // The uploads initiated and neither completed nor aborted, by key in S3's (byte) order and then
  // by when each began.
  async listUploads(bucket) {
    const root = this.getResourcePath(bucket, undefined, 'uploads');
    let ids = [];
    try {
      if (await realFolderAsync(root, "the bucket's folder of uploads")) ids = await fs.readdir(root);
    } catch (err) {
      if (err.code !== 'ENOENT') throw err;
    }
    const uploads = [];
    for (const uploadId of ids.filter(id => /^[0-9a-f]{32}$/.test(id))) {
      if (!(await realFolderAsync(path.join(root, uploadId), "an upload's folder"))) continue;
      const keyFile = path.join(root, uploadId, 'key');
      try {
        const [key, stat] = await Promise.all([readRegular(keyFile, 4096), fs.lstat(keyFile)]);
        uploads.push({ key: key.toString('utf8'), uploadId, initiated: stat.mtime });
      } catch (err) {
        // Completed or aborted meanwhile, or no upload of ours.
        if (err.code === 'ENOTREGULAR') tellRefused(err);
        if (err.code !== 'ENOENT' && err.code !== 'ENOTDIR' && err.code !== 'ENOTREGULAR') throw err;
      }
    }
    return uploads.sort((a, b) => byteCompare(a.key, b.key) || a.initiated - b.initiated ||
      (a.uploadId < b.uploadId ? -1 : 1));
  }

  // A part is kept only whole: one cut short leaves the part uploaded before it, if any. Its body is
  // received, and flushed, before the bucket is held (as a PUT's); it goes into place between the
  // steps on its upload, so a Complete joins the parts it checked.
  async putPart(bucket, key, uploadId, partNumber, content) {
    if (!(await this.getBucket(bucket))) throw noSuchBucket(bucket);
    const uploadDir = await this.uploadFolder(bucket, uploadId, key);
    if (!/^[0-9]+$/.test(String(partNumber)) || Number(partNumber) < 1 || Number(partNumber) > 10000) {
      throw new S3Error('InvalidArgument', 'Part number must be an integer between 1 and 10000, inclusive',
        { ArgumentName: 'partNumber', ArgumentValue: String(partNumber) });
    }
    const partPath = path.join(uploadDir, String(Number(partNumber)));
    let received;
    try {
      received = await this.receiveWhole(content, partPath, { flushed: true });
    } catch (err) {
      // The upload, or its bucket, gone meanwhile with the part's file.
      if (!(await this.getBucket(bucket))) throw noSuchBucket(bucket);
      await this.uploadFolder(bucket, uploadId, key);
      throw err;
    }
    try {
      await this.intoBucket(bucket, () => this.uploads.run(`${bucket}/${uploadId}`, async () => {
        // An upload aborted or completed while the part was on its way is NoSuchUpload.
        await this.uploadFolder(bucket, uploadId, key);
        await fs.rename(received.partPath, partPath);
      }));
    } catch (err) {
      await fs.remove(received.partPath).catch(() => {});
      throw err;
    }
    await flush(uploadDir).catch(() => {});  // the part stands; a restart may lose it, as its upload's leftovers
    return { size: received.size, md5: received.md5 };
  }

  // A Complete names each part by its number, in ascending order, and by the ETag its upload was
  // answered with; the object is the parts so named, joined, or nothing is stored (S3's
  // InvalidPartOrder and InvalidPart) and the upload stays for another Complete. The upload is
  // Key's; its parts are read from the files whose MD5 was checked, opened once, and no part,
  // abort or other Complete of the upload comes between.
  async putObjectMultipart(bucket, key, uploadId, parts) {
    return this.intoBucket(bucket, () => this.uploads.run(`${bucket}/${uploadId}`, async () => {
      const uploadDir = await this.uploadFolder(bucket, uploadId, key);
      const invalidPart = () => new S3Error('InvalidPart',
        'One or more of the specified parts could not be found.  The part may not have been uploaded, ' +
        "or the specified entity tag may not match the part's entity tag.");
      for (let i = 1; i < parts.length; i++) {
        if (!(parts[i].number > parts[i - 1].number)) {
          throw new S3Error('InvalidPartOrder',
            'The list of parts was not in ascending order. Parts must be ordered by part number.');
        }
      }
      const opened = [];
      try {
        for (const part of parts) {
          if (!Number.isInteger(part.number) || part.number < 1 || part.number > 10000) throw invalidPart();
          let fd;
          try {
            ({ fd } = await openRegular(path.join(uploadDir, String(part.number))));
          } catch (err) {
            if (err.code === 'ENOTREGULAR') tellRefused(err);
            if (err.code === 'ENOENT' || err.code === 'ENOTREGULAR') throw invalidPart();
            throw err;
          }
          opened.push(fd);
          if (await fdMd5(fd) !== part.etag) throw invalidPart();
        }
        await pauseAt('complete-checked');
        let metadata;
        try {
          metadata = JSON.parse((await readRegular(path.join(uploadDir, 'metadata'), 1 << 20)).toString('utf8'));
        } catch (err) {
          // An upload whose metadata is not as the server wrote it is the server's failure, named.
          if (err.code === 'ENOTREGULAR') tellRefused(err);
          else tell(`the metadata of the upload ${uploadDir} cannot be read (${err.code || err.message})`);
          throw new S3Error('InternalError', 'We encountered an internal error. Please try again.');
        }
        // The parts are read one piece at a time, so that a version that fails (a full disk) leaves at
        // most one read of them in flight, which ends before their descriptors are closed: a
        // stream's read still running on a closed descriptor fails after its reader has gone, and
        // ends the server.
        let reading = Promise.resolve();
        const joined = async function* () {
          for (const fd of opened) {
            for (let position = 0; ;) {
              reading = fs.read(fd, Buffer.allocUnsafe(1 << 20), 0, 1 << 20, position);
              const { bytesRead, buffer } = await reading;
              if (bytesRead === 0) break;
              position += bytesRead;
              yield buffer.subarray(0, bytesRead);
            }
          }
        };
        try {
          // The upload is gone with the version it makes, never before, never without it.
          return await this.writeObject(new S3Object(bucket, key, Readable.from(joined()), metadata), path.basename(uploadDir));
        } finally {
          await reading.catch(() => {});
        }
      } finally {
        await Promise.all(opened.map(fd => fs.close(fd).catch(() => {})));
      }
    }));
  }

  // The body goes first: without it the object is gone, whatever of its other files a failure or a
  // stop leaves (a later version replaces them all).
  // Of what stands at the object's names, only regular files are removed; anything else is set aside.
  async deleteObject(bucket, key) {
    const remove = async file => {
      const stat = await standingAsync(file);
      if (stat && !stat.isFile()) setAside(file, kindOf(stat));
      else if (stat) await fs.unlink(file).catch(err => {
        if (err.code !== 'ENOENT') throw err;
      });
    };
    await this.withObject(bucket, key, async () => {
      await remove(this.getResourcePath(bucket, key, 'object'));
      this.forget(bucket, key);
      await Promise.all(['object.md5', 'metadata.json', 'key'].map(resource =>
        remove(this.getResourcePath(bucket, key, resource)).catch(() => {})));
    });
  }

  // The keys and common prefixes after StartAfter under Prefix, in S3's (byte) order, one at a time
  // as they are asked for; no metadata is read. Each is found by a search for where the key before
  // it stands now, so a page costs its own entries wherever it starts, and what changes between
  // two is seen as it stands.
  async listEntries(bucket, { prefix = '', delimiter = '', startAfter = '' } = {}) {
    const index = this.index(bucket);
    await index.inOrder();
    return (function* () {
      let last = null;  // the last key looked at
      let lastEntry = null;
      for (;;) {
        const keys = index.keys;
        let i;
        if (last === null) {
          const after = place(keys, startAfter);
          i = Math.max(after.found ? after.at + 1 : after.at, place(keys, prefix).at);
        } else {
          const at = place(keys, last);
          i = at.found ? at.at + 1 : at.at;
        }
        let item = null;
        for (; i < keys.length && !item; i++) {
          const key = keys[i];
          last = key;
          // The keys under Prefix come together in order: past them, the listing ends.
          if (!key.startsWith(prefix)) return;
          const at = delimiter ? key.indexOf(delimiter, prefix.length) : -1;
          const entry = at === -1 ? key : key.slice(0, at + delimiter.length);
          if (byteCompare(entry, startAfter) <= 0) continue;
          // The keys under one common prefix come together in order: it is listed once.
          if (at !== -1 && entry === lastEntry) continue;
          lastEntry = entry;
          item = at === -1 ? { key } : { key: entry, prefix: true };
        }
        if (!item) return;
        yield item;
      }
    }());
  }

  // A page of Entries (listEntries's) standing when read: the first MaxKeys of them, each key with
  // its object's metadata, a key whose object has gone since the index was read, or cannot be read
  // at all, passed over for the next; More tells whether one more stands after them.
  async standingPage(bucket, entries, maxKeys) {
    const page = [];
    const it = entries[Symbol.iterator]();
    let done = false;
    const read = async wanted => {
      const batch = [];
      while (batch.length < wanted && !done) {
        const next = it.next();
        if (next.done) done = true;
        else batch.push(next.value);
      }
      return (await Promise.all(batch.map(item => (item.prefix ? item : this.getMetadata(bucket, item.key, { forListing: true }).then(
        meta => ({ key: item.key, meta }),
        err => {
          if (err.code === 'ENOENT' || err.damaged) return null;
          throw err;
        }))))).filter(Boolean);
    };
    while (page.length < maxKeys && !done) page.push(...await read(maxKeys - page.length));
    let more = false;
    while (!more && !done) more = (await read(1)).length > 0;
    return { page, more };
  }

  async listObjects(bucket, options) {
    const { maxKeys = Infinity } = options;
    const items = [...await this.listEntries(bucket, options)];
    const { page, more } = await this.standingPage(bucket, items.filter(i => !i.prefix), maxKeys);
    return {
      objects: page.map(({ key, meta }) => new S3Object(bucket, key, null, meta)),
      commonPrefixes: items.filter(i => i.prefix).map(i => i.key),
      isTruncated: more,
    };
  }
}

module.exports = { SafeStore, validBucketName, byteCompare };
