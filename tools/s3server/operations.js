'use strict';
// The REST operations s3rver gets wrong or lacks, served as S3 serves them: GET and HEAD of an
// object with a Range header, the abort of a multipart upload, the listings of the uploads in
// progress and of an upload's parts, GET Bucket (s3rver ignores encoding-type) and ListObjectsV2
// (s3rver makes its continuation tokens with DES, which Node's OpenSSL 3 refuses), and the requests
// with an XML body, the multi-object delete and the Complete of a multipart upload, which s3rver's
// parser trims and turns into numbers. Installed into an s3rver before its request handler is made.

const crypto = require('crypto');
const bucketCtrl = require('s3rver/lib/controllers/bucket');
const objectCtrl = require('s3rver/lib/controllers/object');
const { DUMMY_ACCOUNT } = require('s3rver/lib/models/account');
const S3Error = require('s3rver/lib/models/error');
const { capitalizeHeader } = require('s3rver/lib/utils');
const { announcedDigests, checkDigests } = require('./digests');
const { byteCompare } = require('./store');
const { xmlCarries, xmlEscape } = require('./xml');
const { readXml, XmlError } = require('./xmlread');

const S3_NS = 'http://s3.amazonaws.com/doc/2006-03-01/';

// The one range a Range header asks for: { start, end } (end left out: to the object's end) or
// { suffix } (the last bytes). Undefined for no header, for one that does not parse and for
// several ranges: S3 then answers with the whole object.
function parseRange(header) {
  const m = /^bytes=\s*(?:(\d+)\s*-\s*(\d*)|-\s*(\d+))\s*$/.exec(header || '');
  if (!m) return undefined;
  if (m[3] !== undefined) return { suffix: Number(m[3]) };
  const range = { start: Number(m[1]) };
  if (m[2] !== '') range.end = Number(m[2]);
  return range.end !== undefined && range.end < range.start ? undefined : range;
}

// GET and HEAD of an object: 206 with the span a satisfiable range resolves to, 416 InvalidRange
// with "Content-Range: bytes */SIZE" when no byte of the object is in it, 200 with the whole body
// otherwise. The body opened is closed however the answer ends: sent (by Koa, once the answer is
// done or its client gone), not sent (304, HEAD), or failed before it was handed over.
async function getObject(ctx) {
  const key = ctx.params.key;
  const object = await ctx.store.getObject(ctx.params.bucket, key, { range: parseRange(ctx.get('range')) });
  if (!object) throw new S3Error('NoSuchKey', 'The specified key does not exist.', { Key: key });
  let sent = false;
  try {
    sent = answerObject(ctx, object);
  } finally {
    if (!sent && object.content) object.content.destroy();
  }
}

// The answer to a GET or HEAD of Object: whether its content was handed over as the body.
function answerObject(ctx, object) {
  if (object.range && !object.content) {
    // Answered here: s3rver's error answers drop every header but S3's own.
    ctx.status = 416;
    ctx.set('Content-Range', `bytes */${object.size}`);
    ctx.type = 'application/xml';
    ctx.body = new S3Error('InvalidRange', 'The requested range is not satisfiable',
      { RangeRequested: ctx.get('range'), ActualObjectSize: object.size }).toXML();
    return false;
  }
  const noneMatch = ctx.headers['if-none-match'];
  const modifiedSince = ctx.headers['if-modified-since'];
  if ((noneMatch && (noneMatch === object.metadata['etag'] || noneMatch === '*')) ||
      new Date(modifiedSince) >= object.lastModifiedDate) {
    ctx.status = 304;
    return false;
  }
  ctx.set('Accept-Ranges', 'bytes');
  for (const header of Object.keys(object.metadata)) ctx.set(capitalizeHeader(header), object.metadata[header]);
  if (object.range) {
    ctx.set('Content-Range', `bytes ${object.range.start}-${object.range.end}/${object.size}`);
    ctx.length = object.range.end + 1 - object.range.start;
    ctx.status = 206;
  } else {
    ctx.length = object.size;
    ctx.status = 200;
  }
  if (ctx.method === 'HEAD') return false;
  ctx.body = object.content;
  return true;
}

// The bucket and key a path-style path names, each decoded once, as s3rver's routes decode them
// (so "/velmora%2Dtest" is the bucket "velmora-test" on every route); the server has put each "/"
// of the key as "%2F", and has refused a bucket name S3 does not allow (a decoded "/" or "..").
function pathTarget(ctx) {
  const m = /^\/([^/]+)(?:\/([^/]*))?$/.exec(ctx.path);
  return m ? { bucket: decodeURIComponent(m[1]), key: m[2] ? decodeURIComponent(m[2]) : '' } : null;
}

async function bucketExists(ctx, bucket) {
  if (!(await ctx.store.getBucket(bucket))) {
    throw new S3Error('NoSuchBucket', 'The specified bucket does not exist', { BucketName: bucket });
  }
}

// Text as an integer parameter of S3's (a count of keys, uploads or parts): a number from 0 to
// 2,147,483,647 in decimal digits; null for anything else.
function integerParameter(text) {
  if (typeof text !== 'string' || !/^\d{1,10}$/.test(text)) return null;
  const value = Number(text);
  return value <= 2147483647 ? value : null;
}

// The number a listing's query gives under Name, at most 1,000 (S3's page), 1,000 when not given.
function pageSize(ctx, name) {
  const given = ctx.query[name];
  if (given === undefined) return 1000;
  const value = integerParameter(given);
  if (value === null) {
    throw new S3Error('InvalidArgument', `Provided ${name} not an integer or within integer range`,
      { ArgumentName: name, ArgumentValue: given });
  }
  return Math.min(1000, value);
}

const OWNER = `<ID>${xmlEscape(DUMMY_ACCOUNT.id)}</ID><DisplayName>${xmlEscape(DUMMY_ACCOUNT.displayName)}</DisplayName>`;

// ListMultipartUploads: the uploads under Prefix after the markers, at most max-uploads of them.
async function listUploads(ctx, bucket) {
  const q = ctx.query;
  const prefix = q['prefix'] || '';
  const keyMarker = q['key-marker'] || '';
  const idMarker = keyMarker ? q['upload-id-marker'] || '' : '';
  const maxUploads = pageSize(ctx, 'max-uploads');
  const { encodingType, shown } = listingText(ctx);
  const uploads = (await ctx.store.listUploads(bucket)).filter(u => u.key.startsWith(prefix));
  // After the marker: later keys, and with an upload id marker the later uploads of its key too.
  let from = uploads.findIndex(u => byteCompare(u.key, keyMarker) > 0 || (idMarker !== '' && u.key === keyMarker));
  if (from < 0) from = uploads.length;
  if (idMarker) {
    const marked = uploads.findIndex(u => u.key === keyMarker && u.uploadId === idMarker);
    if (marked >= 0) from = marked + 1;
  }
  const page = uploads.slice(from, from + maxUploads);
  const truncated = from + page.length < uploads.length;
  let xml = `<?xml version="1.0" encoding="UTF-8"?>\n<ListMultipartUploadsResult xmlns="${S3_NS}">` +
    `<Bucket>${xmlEscape(bucket)}</Bucket><KeyMarker>${xmlEscape(shown(keyMarker))}</KeyMarker>` +
    `<UploadIdMarker>${xmlEscape(idMarker)}</UploadIdMarker>`;
  if (truncated) {
    const last = page[page.length - 1];
    xml += `<NextKeyMarker>${xmlEscape(shown(last.key))}</NextKeyMarker><NextUploadIdMarker>${last.uploadId}</NextUploadIdMarker>`;
  }
  xml += `<Prefix>${xmlEscape(shown(prefix))}</Prefix><MaxUploads>${maxUploads}</MaxUploads><IsTruncated>${truncated}</IsTruncated>`;
  if (encodingType) xml += '<EncodingType>url</EncodingType>';
  for (const u of page) {
    xml += `<Upload><Key>${xmlEscape(shown(u.key))}</Key><UploadId>${u.uploadId}</UploadId>` +
      `<Initiator>${OWNER}</Initiator><Owner>${OWNER}</Owner><StorageClass>STANDARD</StorageClass>` +
      `<Initiated>${u.initiated.toISOString()}</Initiated></Upload>`;
  }
  ctx.type = 'application/xml';
  ctx.body = xml + '</ListMultipartUploadsResult>';
}

// The continuation tokens handed out, each naming the listing it continues (the bucket, prefix,
// delimiter and encoding) and the last entry of its page. A token is random bytes, so a client can
// neither read a key from it nor make one up; the oldest are forgotten past MAX_TOKENS, which a
// client paging through even a large bucket never reaches.
const MAX_TOKENS = 100000;
const continuations = new Map();

function continuationToken(listing, after) {
  const token = crypto.randomBytes(24).toString('base64');
  continuations.set(token, { listing, after });
  if (continuations.size > MAX_TOKENS) continuations.delete(continuations.keys().next().value);
  return token;
}

// The entry a token's page ended with; a token given for another listing (another bucket, prefix,
// delimiter or encoding) continues nothing here, and is refused as one never given: taken, it
// would answer a page of the other listing, or an empty one that ends this.
function continuationOf(token, listing) {
  const known = continuations.get(token);
  if (!known || known.listing !== listing) {
    throw new S3Error('InvalidArgument', 'The continuation token provided is incorrect',
      { ArgumentName: 'continuation-token' });
  }
  return known.after;
}

// A key as S3 gives it under encoding-type=url: UTF-8, each byte but letters, digits and
// "-_./*" as %XX, a blank as "+".
function urlEncodeKey(text) {
  let out = '';
  for (const byte of Buffer.from(text, 'utf8')) {
    const c = String.fromCharCode(byte);
    if (/[A-Za-z0-9\-_.\/*]/.test(c)) out += c;
    else if (c === ' ') out += '+';
    else out += `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return out;
}

// The value of a query parameter given once; the first when given more than once.
function queryValue(ctx, name) {
  const value = ctx.query[name];
  return Array.isArray(value) ? value[0] : value;
}

// How a listing shows a key, a prefix or a marker: under encoding-type=url as S3 encodes it;
// otherwise as it is, when XML 1.0 can carry it. A text holding a character XML 1.0 carries in no
// form (NUL, ESC, U+FFFE) is refused, never written as a document no XML reader takes: such a
// listing is asked for with encoding-type=url.
function listingText(ctx) {
  const encodingType = queryValue(ctx, 'encoding-type');
  if (encodingType === 'url') return { encodingType, shown: urlEncodeKey };
  if (encodingType !== undefined) {
    throw new S3Error('InvalidArgument', 'Invalid Encoding Method specified in Request',
      { ArgumentName: 'encoding-type', ArgumentValue: encodingType });
  }
  return {
    encodingType,
    shown: text => {
      if (!xmlCarries(text)) {
        throw new S3Error('InvalidArgument', 'The listing holds a key or prefix with a character XML 1.0 cannot ' +
          'carry (such as NUL, ESC or U+FFFE); list it with encoding-type=url', { ArgumentName: 'encoding-type' });
      }
      return text;
    },
  };
}

// ListObjects (GET Bucket, Version2 false) and ListObjectsV2: the keys and common prefixes under
// prefix, after the marker (version 1), or after the continuation token's entry or else
// start-after (version 2), at most max-keys of them together, in S3's (byte) order.
async function listObjects(ctx, bucket, version2) {
  const misplaced = version2 ? ['marker', 'Marker unsupported with REST.GET.BUCKET in list-type=2']
    : 'continuation-token' in ctx.query
      ? ['continuation-token', 'continuation-token only supported in REST.GET.BUCKET with list-type=2']
      : ['start-after', 'startAfter only supported in REST.GET.BUCKET with list-type=2'];
  if (misplaced[0] in ctx.query) throw new S3Error('InvalidArgument', misplaced[1], { ArgumentName: misplaced[0] });
  const { encodingType, shown } = listingText(ctx);
  const prefix = queryValue(ctx, 'prefix') || '';
  const delimiter = queryValue(ctx, 'delimiter') || '';
  const marker = version2 ? undefined : queryValue(ctx, 'marker') || '';
  const startAfter = version2 ? queryValue(ctx, 'start-after') : undefined;
  const token = version2 ? queryValue(ctx, 'continuation-token') : undefined;
  const maxKeys = pageSize(ctx, 'max-keys');
  const fetchOwner = !version2 || queryValue(ctx, 'fetch-owner') === 'true';
  await bucketExists(ctx, bucket);
  const listing = JSON.stringify([bucket, prefix, delimiter, encodingType || '']);
  const after = version2 ? (token !== undefined ? continuationOf(token, listing) : startAfter || '') : marker;
  const items = await ctx.store.listEntries(bucket, { prefix, delimiter, startAfter: after });
  const { page, more } = await ctx.store.standingPage(bucket, items, maxKeys);
  const truncated = page.length > 0 && more;
  const contents = page.filter(i => !i.prefix);
  const prefixes = page.filter(i => i.prefix);
  let xml = `<?xml version="1.0" encoding="UTF-8"?>\n<ListBucketResult xmlns="${S3_NS}">` +
    `<Name>${xmlEscape(bucket)}</Name><Prefix>${xmlEscape(shown(prefix))}</Prefix>`;
  if (version2) {
    if (token !== undefined) xml += `<ContinuationToken>${xmlEscape(token)}</ContinuationToken>`;
    if (startAfter !== undefined) xml += `<StartAfter>${xmlEscape(shown(startAfter))}</StartAfter>`;
    if (truncated) {
      xml += `<NextContinuationToken>${xmlEscape(continuationToken(listing, page[page.length - 1].key))}</NextContinuationToken>`;
    }
    xml += `<KeyCount>${contents.length + prefixes.length}</KeyCount>`;
  } else {
    xml += `<Marker>${xmlEscape(shown(marker))}</Marker>`;
    // As S3: only with a delimiter; without one the last key listed is the next marker.
    if (truncated && delimiter) xml += `<NextMarker>${xmlEscape(shown(page[page.length - 1].key))}</NextMarker>`;
  }
  xml += `<MaxKeys>${maxKeys}</MaxKeys>`;
  if (delimiter) xml += `<Delimiter>${xmlEscape(shown(delimiter))}</Delimiter>`;
  if (encodingType) xml += '<EncodingType>url</EncodingType>';
  xml += `<IsTruncated>${truncated}</IsTruncated>`;
  for (const { key, meta } of contents) {
    xml += `<Contents><Key>${xmlEscape(shown(key))}</Key>` +
      `<LastModified>${new Date(meta['last-modified']).toISOString()}</LastModified>` +
      `<ETag>${xmlEscape(meta.etag || '')}</ETag><Size>${meta['content-length']}</Size>` +
      (fetchOwner ? `<Owner>${OWNER}</Owner>` : '') + '<StorageClass>STANDARD</StorageClass></Contents>';
  }
  for (const p of prefixes) xml += `<CommonPrefixes><Prefix>${xmlEscape(shown(p.key))}</Prefix></CommonPrefixes>`;
  ctx.type = 'application/xml';
  ctx.body = xml + '</ListBucketResult>';
}

// ListParts: the parts of an upload after part-number-marker, at most max-parts of them.
async function listParts(ctx, bucket, key) {
  const uploadId = ctx.query.uploadId;
  const marker = Number(ctx.query['part-number-marker']) || 0;
  const maxParts = pageSize(ctx, 'max-parts');
  const after = (await ctx.store.listParts(bucket, key, uploadId)).filter(p => p.number > marker);
  const page = after.slice(0, maxParts);
  const truncated = page.length < after.length;
  let xml = `<?xml version="1.0" encoding="UTF-8"?>\n<ListPartsResult xmlns="${S3_NS}">` +
    `<Bucket>${xmlEscape(bucket)}</Bucket><Key>${xmlEscape(key)}</Key><UploadId>${xmlEscape(uploadId)}</UploadId>` +
    `<Initiator>${OWNER}</Initiator><Owner>${OWNER}</Owner><StorageClass>STANDARD</StorageClass>` +
    `<PartNumberMarker>${marker}</PartNumberMarker>`;
  if (page.length) xml += `<NextPartNumberMarker>${page[page.length - 1].number}</NextPartNumberMarker>`;
  xml += `<MaxParts>${maxParts}</MaxParts><IsTruncated>${truncated}</IsTruncated>`;
  for (const p of page) {
    xml += `<Part><PartNumber>${p.number}</PartNumber><LastModified>${p.modified.toISOString()}</LastModified>` +
      `<ETag>${xmlEscape(p.etag)}</ETag><Size>${p.size}</Size></Part>`;
  }
  ctx.type = 'application/xml';
  ctx.body = xml + '</ListPartsResult>';
}

// The keys one multi-object delete may name, and the most its body may hold: 1,000 keys of 1,024
// bytes, each byte written as a six-character reference, and room for the markup.
const MAX_DELETE_KEYS = 1000;
const MAX_DELETE_BODY = 8 << 20;

const malformedXml = () => new S3Error('MalformedXML',
  'The XML you provided was not well-formed or did not validate against our published schema');

// A request's body, whole; past Limit bytes S3's MaxMessageLengthExceeded.
function requestBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', chunk => {
      size += chunk.length;
      if (size > limit) {
        req.removeAllListeners('data');
        req.resume();
        reject(new S3Error('MaxMessageLengthExceeded', 'Your request was too big.'));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// A request's document read by the strict reader: its root element, named Root and holding elements
// alone; S3's MalformedXML for anything else.
function requestDocument(bytes, rootName, maxBytes) {
  let root;
  try {
    root = readXml(bytes, { maxBytes });
  } catch (err) {
    if (err instanceof XmlError) throw malformedXml();
    throw err;
  }
  if (root.local !== rootName || root.text.trim() !== '') throw malformedXml();
  return root;
}

// The keys a Delete document names and whether it asks to be Quiet; every key is checked before
// any is deleted. Keys are exactly the Key elements' text.
function deleteRequest(bytes) {
  const root = requestDocument(bytes, 'Delete', MAX_DELETE_BODY);
  let quiet = false;
  const keys = [];
  for (const child of root.children) {
    if (child.local === 'Quiet' && !child.children.length) {
      const value = child.text.trim();
      if (!['true', 'false', '1', '0'].includes(value)) throw malformedXml();
      quiet = value === 'true' || value === '1';
    } else if (child.local === 'Object') {
      if (child.text.trim() !== '') throw malformedXml();
      const named = child.children.filter(e => e.local === 'Key');
      if (named.length !== 1 || named[0].children.length || named[0].text === '') throw malformedXml();
      // A version is a subresource the server does not serve.
      if (child.children.some(e => e.local === 'VersionId')) {
        throw new S3Error('NotImplemented', 'A parameter you provided implies functionality that is not implemented');
      }
      if (child.children.length !== 1) throw malformedXml();
      const key = named[0].text;
      if (Buffer.byteLength(key, 'utf8') > 1024) throw new S3Error('KeyTooLongError', 'Your key is too long');
      keys.push(key);
    } else {
      throw malformedXml();
    }
  }
  if (keys.length === 0 || keys.length > MAX_DELETE_KEYS) throw malformedXml();
  return { keys, quiet };
}

// The most parts a Complete may name, and the most its body may hold: each part's number and ETag
// with their markup, written out generously.
const MAX_PARTS = 10000;
const MAX_COMPLETE_BODY = 4 << 20;

// The parts a CompleteMultipartUpload document names, in its order: { number, etag }, the number
// an integer written in decimal digits alone (nothing trimmed, no sign, point or exponent) and the
// ETag exactly as given, less one pair of quotes around it (S3 takes it quoted or not).
// The checksums a client may add to a part are its own business here.
function completeRequest(bytes) {
  const root = requestDocument(bytes, 'CompleteMultipartUpload', MAX_COMPLETE_BODY);
  const parts = [];
  for (const child of root.children) {
    if (child.local !== 'Part' || child.text.trim() !== '') throw malformedXml();
    const field = name => {
      const found = child.children.filter(e => e.local === name);
      if (found.length !== 1 || found[0].children.length) throw malformedXml();
      return found[0].text;
    };
    if (child.children.some(e => !['PartNumber', 'ETag'].includes(e.local) && !e.local.startsWith('Checksum'))) {
      throw malformedXml();
    }
    const number = field('PartNumber');
    if (!/^[0-9]{1,9}$/.test(number)) throw malformedXml();
    const etag = field('ETag');
    parts.push({ number: Number(number), etag: /^".*"$/s.test(etag) ? etag.slice(1, -1) : etag });
  }
  if (parts.length === 0 || parts.length > MAX_PARTS) throw malformedXml();
  return parts;
}

// CompleteMultipartUpload (POST on a key with ?uploadId=): the upload's parts named, checked
// whole before anything is stored, joined into the object.
async function completeUpload(ctx, bucket, key) {
  await bucketExists(ctx, bucket);
  const body = await requestBody(ctx.req, MAX_COMPLETE_BODY);
  const digests = announcedDigests(ctx.headers);
  for (const digest of digests) digest.hash.update(body);
  checkDigests(digests);
  const parts = completeRequest(body);
  const { md5 } = await ctx.store.putObjectMultipart(bucket, key, queryValue(ctx, 'uploadId'), parts);
  ctx.type = 'application/xml';
  ctx.body = `<?xml version="1.0" encoding="UTF-8"?>\n<CompleteMultipartUploadResult xmlns="${S3_NS}">` +
    `<Location>${xmlEscape(ctx.href.split('?')[0])}</Location><Bucket>${xmlEscape(bucket)}</Bucket>` +
    `<Key>${xmlEscape(key)}</Key><ETag>${xmlEscape(JSON.stringify(md5))}</ETag></CompleteMultipartUploadResult>`;
}

// DeleteObjects (POST on a bucket with ?delete): the keys named, each deleted as a DELETE deletes it
// (one not there is deleted too, as on S3), answered with a Deleted element each (none when Quiet)
// and an Error for a key whose delete failed. The body's integrity is required (Content-MD5 or an
// x-amz-checksum-* header) and checked, and all of the request is checked before any key is deleted.
async function deleteObjects(ctx, bucket) {
  await bucketExists(ctx, bucket);
  const digests = announcedDigests(ctx.headers);
  if (!digests.length) {
    throw new S3Error('InvalidRequest', 'Missing required header for this request: Content-MD5 OR x-amz-checksum-*');
  }
  const body = await requestBody(ctx.req, MAX_DELETE_BODY);
  for (const digest of digests) digest.hash.update(body);
  checkDigests(digests);
  const { keys, quiet } = deleteRequest(body);
  const outcomes = await Promise.all(keys.map(key => ctx.store.deleteObject(bucket, key).then(() => null, () => 'InternalError')));
  let xml = `<?xml version="1.0" encoding="UTF-8"?>\n<DeleteResult xmlns="${S3_NS}">`;
  keys.forEach((key, i) => {
    if (outcomes[i]) {
      xml += `<Error><Key>${xmlEscape(key)}</Key><Code>${outcomes[i]}</Code>` +
        '<Message>We encountered an internal error. Please try again.</Message></Error>';
    } else if (!quiet) {
      xml += `<Deleted><Key>${xmlEscape(key)}</Key></Deleted>`;
    }
  });
  ctx.type = 'application/xml';
  ctx.body = xml + '</DeleteResult>';
}

// UploadPart (PUT on a key with ?partNumber=&uploadId=): a part of an upload of that key alone; an
// upload of another key is NoSuchUpload, as on S3.
async function uploadPart(ctx) {
  const { md5 } = await ctx.store.putPart(ctx.params.bucket, ctx.params.key, ctx.query.uploadId, ctx.query.partNumber, ctx.req);
  ctx.etag = md5;
  ctx.body = '';
}

// Runs before s3rver's router: the operations it has no route for.
async function missingOperations(ctx, next) {
  const target = pathTarget(ctx);
  if (target && target.key && ctx.method === 'DELETE' && 'uploadId' in ctx.query) {
    await bucketExists(ctx, target.bucket);
    await ctx.store.abortUpload(target.bucket, target.key, ctx.query.uploadId);
    ctx.status = 204;
    return;
  }
  if (target && target.key && ctx.method === 'GET' && 'uploadId' in ctx.query) {
    await bucketExists(ctx, target.bucket);
    await listParts(ctx, target.bucket, target.key);
    return;
  }
  if (target && !target.key && ctx.method === 'GET' && 'uploads' in ctx.query) {
    await bucketExists(ctx, target.bucket);
    await listUploads(ctx, target.bucket);
    return;
  }
  // Served here: s3rver's XML reading trims keys, part numbers and ETags and turns some into numbers.
  if (target && target.key && ctx.method === 'POST' && 'uploadId' in ctx.query) {
    await completeUpload(ctx, target.bucket, target.key);
    return;
  }
  if (target && !target.key && ctx.method === 'POST' && 'delete' in ctx.query) {
    await deleteObjects(ctx, target.bucket);
    return;
  }
  // A bucket's region: S3's default one, in S3's namespace.
  if (target && !target.key && ctx.method === 'GET' && 'location' in ctx.query) {
    await bucketExists(ctx, target.bucket);
    ctx.type = 'application/xml';
    ctx.body = `<?xml version="1.0" encoding="UTF-8"?>\n<LocationConstraint xmlns="${S3_NS}"/>`;
    return;
  }
  // A bucket's subresource (?acl, ?location, ...) is that operation's, whatever list-type says;
  // any list-type but 2 is version 1, as on S3.
  if (target && !target.key && ctx.method === 'GET' && !bucketCtrl.METHODS.some(method => method in ctx.query)) {
    await listObjects(ctx, target.bucket, queryValue(ctx, 'list-type') === '2');
    return;
  }
  await next();
}

function installOperations(s3) {
  objectCtrl.getObject = getObject;
  objectCtrl.uploadPart = uploadPart;
  // s3rver's router is its last middleware; ours goes just before it.
  const router = s3.middleware.length - 1;
  if (s3.middleware[router].router === undefined) throw new Error("s3rver's router is not its last middleware");
  s3.middleware.splice(router, 0, missingOperations);
}

module.exports = { installOperations, parseRange, integerParameter };
