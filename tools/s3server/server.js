#!/usr/bin/env node
'use strict';
// Local S3-compatible server for tests and the local run: s3rver holds the objects, a strict
// SigV2 check in front decides who gets in, every request is logged, and the SOAP 2006-03-01
// operations ListBucket, DeleteObject and CopyObject are served from the same store. Objects are
// kept by store.js under names made from their keys, so any key S3 allows is stored and none
// reaches outside the data folder; keys longer than 1,024 bytes and requests that cannot be
// read are answered with S3's errors.
//
//   node server.js [--port N] [--directory DIR] [--bucket NAME]... [--keys-file FILE]
//                  [--page-size N] [--log FILE] [--no-next-marker] [--soap-path /soap]
//                  [--pause-file FILE]
//
// Keys come from a keys file readable by its owner alone (--keys-file), or from the environment:
// VELMORA_S3SERVER_KEYS="ACCESSKEY:SECRET[,ACCESSKEY:SECRET]"; never from the command line.
// Prints "listening on http://127.0.0.1:PORT" once it accepts requests.

// The store's steps on the disk go through Node's thread pool, several at once (a version's flushes
// together): more threads than Node's four, set before the pool starts.
process.env.UV_THREADPOOL_SIZE = process.env.UV_THREADPOOL_SIZE || '16';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const S3rver = require('s3rver');
const AWSAccount = require('s3rver/lib/models/account');
const xmlParser = require('fast-xml-parser');
const { holdDataFolder } = require('./folderlock');
const { newBucketNameProblem } = require('./bucketname');
const { SafeStore, byteCompare, validBucketName } = require('./store');
const { installOperations, integerParameter } = require('./operations');
const { pauseFile } = require('./pause');
const { signedSubresource, unservedSubresource } = require('./subresources');
const { xmlCarries, xmlEscape } = require('./xml');

const MAX_SKEW_MS = 15 * 60 * 1000;
const MAX_SOAP_BODY = 1024 * 1024;
const SOAP_NS = 'http://s3.amazonaws.com/doc/2006-03-01/';
// The methods S3's REST interface answers; any other is MethodNotAllowed.
const REST_METHODS = new Set(['GET', 'HEAD', 'PUT', 'POST', 'DELETE', 'OPTIONS']);

const USAGE = `usage: node server.js [options]
A local S3-compatible server on 127.0.0.1: REST with signature V2, and SOAP (ListBucket,
DeleteObject, CopyObject). Prints "listening on http://127.0.0.1:PORT" once it accepts requests
and runs until SIGINT, SIGQUIT or SIGTERM, saying "s3server: stopped by SIGNAME" then.
options:
  --port N            port on 127.0.0.1 (default 0: a free one)
  --directory DIR     where the buckets and objects are kept (default a new temporary folder)
  --bucket NAME       a bucket to make at start, if missing (repeatable)
  --keys-file FILE    the key pair, a file readable by its owner alone: lines "AccessKeyId=..."
                      and "SecretKey=..."
  --log FILE          appends one JSON line per request
  --page-size N       listing page size (default 1000)
  --no-next-marker    listings leave NextMarker out
  --soap-path PATH    where SOAP requests are posted (default /soap)
  --pause-file FILE   for tests only: holds requests at the steps FILE names (tools/s3server/pause.js)
  --help              this text
environment:
  VELMORA_S3SERVER_KEYS   ACCESSKEY:SECRET[,ACCESSKEY:SECRET] when no --keys-file is given
exit codes:
  0 stopped by a signal   1 failed to start (a taken port, an unwritable folder, a folder
                          another server holds, bad keys)
  2 bad usage
`;

class UsageError extends Error {}

function parseArgs(argv) {
  const opts = { port: 0, directory: '', buckets: [], pageSize: 1000, log: '',
    nextMarker: true, soapPath: '/soap', keysFile: '', pauseFile: '', help: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new UsageError(`${a} needs a value`);
      return argv[++i];
    };
    switch (a) {
      case '--port': opts.port = Number(value()); break;
      case '--directory': opts.directory = value(); break;
      case '--bucket': opts.buckets.push(value()); break;
      case '--page-size': opts.pageSize = Math.max(1, Number(value())); break;
      case '--log': opts.log = value(); break;
      case '--no-next-marker': opts.nextMarker = false; break;
      case '--soap-path': opts.soapPath = value(); break;
      case '--keys-file': opts.keysFile = value(); break;
      case '--pause-file': opts.pauseFile = value(); break;
      case '--help': opts.help = true; break;
      default: throw new UsageError(`unknown option ${a}`);
    }
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new UsageError('--port needs a number from 0 to 65535');
  for (const bucket of opts.buckets) {
    const problem = validBucketName(bucket) ? newBucketNameProblem(bucket) : 'S3 does not allow it';
    if (problem) throw new UsageError(`--bucket ${JSON.stringify(bucket)} cannot be made: ${problem}`);
  }
  return opts;
}

// A keys file as the command-line tools read it: "AccessKeyId=..." and "SecretKey=..." lines,
// readable by its owner alone.
function loadKeysFile(file) {
  let st;
  try {
    st = fs.statSync(file);
  } catch (err) {
    throw new Error(`cannot read the keys file ${file} (${err.code || err.message})`);
  }
  if (!st.isFile()) throw new Error(`the keys file ${file} is not a regular file`);
  if ((st.mode & 0o400) === 0) throw new Error(`the keys file ${file} is not readable by its owner (chmod 600)`);
  if (st.mode & 0o077) throw new Error(`the keys file ${file} may be read by others; make it readable by its owner alone (chmod 600)`);
  if (typeof process.getuid === 'function' && st.uid !== process.getuid()) throw new Error(`the keys file ${file} belongs to someone else`);
  const fields = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const eq = line.indexOf('=');
    if (eq > 0) fields[line.slice(0, eq).trim()] = line.slice(eq + 1).trim();
  }
  if (!fields.AccessKeyId || !fields.SecretKey) throw new Error(`the keys file ${file} lacks an AccessKeyId= or a SecretKey= line`);
  return [[fields.AccessKeyId, fields.SecretKey]];
}

function loadKeys(keysFile) {
  const keys = new Map();
  if (keysFile) {
    for (const [id, secret] of loadKeysFile(keysFile)) keys.set(id, secret);
    return keys;
  }
  for (const pair of (process.env.VELMORA_S3SERVER_KEYS || '').split(',')) {
    const at = pair.indexOf(':');
    if (at > 0) keys.set(pair.slice(0, at), pair.slice(at + 1));
  }
  if (!keys.size) throw new Error('no keys: give --keys-file, or set VELMORA_S3SERVER_KEYS to ACCESSKEY:SECRET[,ACCESSKEY:SECRET]');
  return keys;
}

function hmacSha1Base64(secret, text) {
  return crypto.createHmac('sha1', Buffer.from(secret, 'utf8')).update(Buffer.from(text, 'utf8')).digest('base64');
}

function sameText(a, b) {
  const x = Buffer.from(a || '', 'utf8');
  const y = Buffer.from(b || '', 'utf8');
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

// The parser hands element text with its references undecoded.
function xmlUnescape(s) {
  return String(s).replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, (all, ref) => {
    if (ref[0] === '#') {
      const code = ref[1] === 'x' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
      return code <= 0x10ffff ? String.fromCodePoint(code) : all;
    }
    return { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" }[ref];
  });
}

// --- request log: one JSON line per request -------------------------------------------------
function makeLog(file) {
  if (!file) return () => {};
  const fd = fs.openSync(file, 'a');
  return entry => fs.writeSync(fd, JSON.stringify(entry) + '\n');
}

// --- strict SigV2 check of REST requests -----------------------------------------------------
// The query's parameters as sent: each name decoded, with its value decoded and as sent (both
// undefined when the parameter has no "=").
function queryParameters(url) {
  const q = url.indexOf('?');
  if (q < 0) return [];
  return url.slice(q + 1).split('&').filter(Boolean).map(pair => {
    const eq = pair.indexOf('=');
    return eq < 0 ? { name: decodeURIComponent(pair) }
      : { name: decodeURIComponent(pair.slice(0, eq)), value: decodeURIComponent(pair.slice(eq + 1)), sent: pair.slice(eq + 1) };
  });
}

// Resource is the path signed, as sent unless given; Stamp the date line, a presigned URL's
// Expires, the Date header unless given (none when x-amz-date is given). The subresources are
// signed by name, in order, each with its value decoded, as S3 signs them, or as sent (AsSent).
function restStringToSign(req, resourcePath, stamp, asSent = false) {
  const sentPath = req.url.split('?')[0];
  const rawPath = resourcePath === undefined ? sentPath : resourcePath;
  const h = req.headers;
  const amz = {};
  for (let i = 0; i < req.rawHeaders.length; i += 2) {
    const name = req.rawHeaders[i].toLowerCase();
    if (!name.startsWith('x-amz-')) continue;
    const v = req.rawHeaders[i + 1].trim().replace(/\s+/g, ' ');
    amz[name] = name in amz ? `${amz[name]},${v}` : v;
  }
  const amzBlock = Object.keys(amz).sort().map(n => `${n}:${amz[n]}\n`).join('');
  const sub = queryParameters(req.url).filter(p => signedSubresource(p.name))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .map(p => (p.value === undefined ? p.name : `${p.name}=${asSent ? p.sent : p.value}`));
  const resource = rawPath + (sub.length ? `?${sub.join('&')}` : '');
  const dateLine = stamp !== undefined ? stamp : 'x-amz-date' in h ? '' : (h['date'] || '');
  return [req.method, h['content-md5'] || '', h['content-type'] || '', dateLine].join('\n') + '\n' +
    amzBlock + resource;
}

function restError(res, status, code, message, extra = {}, headers = {}) {
  const detail = Object.entries(extra).map(([k, v]) => `<${k}>${xmlEscape(v)}</${k}>`).join('');
  const body = `<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>${code}</Code>` +
    `<Message>${xmlEscape(message)}</Message>${detail}</Error>`;
  res.writeHead(status, { 'Content-Type': 'application/xml', 'Content-Length': Buffer.byteLength(body),
    'Date': new Date().toUTCString(), ...headers });
  res.end(body);
}

// The raw bytes of an S3 error answer, for a socket that has no response object any more.
function rawRestError(status, reason, code, message) {
  const body = `<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>${code}</Code><Message>${xmlEscape(message)}</Message></Error>`;
  return `HTTP/1.1 ${status} ${reason}\r\nContent-Type: application/xml\r\nContent-Length: ${Buffer.byteLength(body)}\r\n` +
    `Date: ${new Date().toUTCString()}\r\nConnection: close\r\n\r\n${body}`;
}

// Who sent the request, by its Authorization header or, for a presigned URL, by the query's
// AWSAccessKeyId, Signature and Expires (signed in the date's place; refused once past).
function checkRest(req, keys) {
  const auth = req.headers['authorization'];
  const query = new Map(queryParameters(req.url).reverse().map(p => [p.name, p.value]));
  const presigned = ['AWSAccessKeyId', 'Signature', 'Expires'].some(name => query.has(name));
  let stringToSign = restStringToSign(req);
  // A URL presigned with signature version 4 is not served: said as such, never taken for a
  // request that lacks its signature.
  if (query.has('X-Amz-Algorithm') && !presigned && auth === undefined) {
    return { stringToSign, error: [501, 'NotImplemented', 'Presigned URLs of signature version 4 (X-Amz-Algorithm) ' +
      'are not served here; presign with version 2 (AWSAccessKeyId, Signature, Expires)',
    { Resource: req.url.split('?')[0], RequestId: crypto.randomBytes(8).toString('hex').toUpperCase() }] };
  }
  let keyId;
  let signature;
  let stamp;
  if (presigned) {
    if (auth !== undefined) {
      return { stringToSign, error: [400, 'InvalidArgument', 'Only one auth mechanism allowed; only the X-Amz-Algorithm query ' +
        'parameter, Signature query string parameter or the Authorization header should be specified'] };
    }
    [keyId, signature, stamp] = ['AWSAccessKeyId', 'Signature', 'Expires'].map(name => query.get(name));
    if (!keyId || !signature || !stamp) {
      return { stringToSign, error: [403, 'AccessDenied', 'Query-string authentication requires the Signature, Expires and AWSAccessKeyId parameters'] };
    }
    if (!/^\d{1,12}$/.test(stamp)) {
      return { stringToSign, error: [403, 'AccessDenied', `Invalid date (should be seconds since epoch): ${stamp}`] };
    }
    stringToSign = restStringToSign(req, undefined, stamp);
  } else {
    if (!auth) return { stringToSign, error: [403, 'AccessDenied', 'Access Denied'] };
    const m = /^AWS ([^:\s]+):(\S+)$/.exec(auth);
    if (!m) return { stringToSign, error: [400, 'InvalidArgument', 'AWS authorization header is invalid.  Expected AwsAccessKeyId:signature'] };
    [, keyId, signature] = m;
  }
  const secret = keys.get(keyId);
  if (secret === undefined) {
    return { stringToSign, error: [403, 'InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.'] };
  }
  if (presigned) {
    if (Number(stamp) * 1000 < Date.now()) {
      return { stringToSign, error: [403, 'AccessDenied', 'Request has expired',
        { Expires: new Date(Number(stamp) * 1000).toISOString(), ServerTime: new Date().toISOString() }] };
    }
  } else {
    const date = req.headers['x-amz-date'] || req.headers['date'];
    const when = date ? new Date(date) : new Date(NaN);
    if (isNaN(when)) {
      return { stringToSign, error: [403, 'AccessDenied', 'AWS authentication requires a valid Date or x-amz-date header'] };
    }
    if (Math.abs(Date.now() - when) > MAX_SKEW_MS) {
      return { stringToSign, error: [403, 'RequestTimeTooSkewed', 'The difference between the request time and the current time is too large.',
        { RequestTime: date, ServerTime: new Date().toUTCString() }] };
    }
  }
  // A bucket is the resource "/bucket/" however it is addressed: boto's path-style requests go to
  // "/bucket" signed over "/bucket/", as S3 takes them; signed over the path as sent is as right.
  // So is a subresource's value signed as sent, as some clients sign it, rather than decoded.
  const rawPath = req.url.split('?')[0];
  const paths = /^\/[^/]+$/.test(rawPath) ? [undefined, `${rawPath}/`] : [undefined];
  const signed = [...new Set(paths.flatMap(resource => [false, true].map(asSent =>
    restStringToSign(req, resource, presigned ? stamp : undefined, asSent))))];
  const matched = signed.find(text => sameText(hmacSha1Base64(secret, text), signature));
  if (matched === undefined) {
    return { stringToSign, error: [403, 'SignatureDoesNotMatch',
      'The request signature we calculated does not match the signature you provided. Check your key and signing method.',
      { StringToSign: stringToSign }] };
  }
  return { stringToSign: matched, error: null };
}

// The bucket a path-style request names (its first path segment), or null for the service itself
// ("/"). A path that starts with "//" names the bucket "", which is no bucket S3 allows.
function bucketOf(url) {
  const rawPath = url.split('?')[0];
  if (rawPath === '/') return null;
  const slash = rawPath.indexOf('/', 1);
  return decodeURIComponent(rawPath.slice(1, slash < 0 ? undefined : slash));
}

// The kind of resource a path-style path names, as S3 names it in MethodNotAllowed.
function resourceType(url) {
  const rawPath = url.split('?')[0];
  if (rawPath === '/') return 'SERVICE';
  const slash = rawPath.indexOf('/', 1);
  return slash < 0 || slash === rawPath.length - 1 ? 'BUCKET' : 'OBJECT';
}

// s3rver routes a key by its path segments and finds none for an empty one ("/bucket//key",
// "/bucket/a//b"): the key goes to it as one segment, each "/" as "%2F", so that it gets the key
// S3 takes from such a path ("/key", "a//b") whole.
function keyAsOneSegment(url) {
  const q = url.indexOf('?');
  const rawPath = q < 0 ? url : url.slice(0, q);
  const slash = rawPath.indexOf('/', 1);
  if (slash < 0) return url;
  return rawPath.slice(0, slash + 1) + rawPath.slice(slash + 1).replace(/\//g, '%2F') + (q < 0 ? '' : url.slice(q));
}

// A REST path's key ("/bucket/key") holds at most 1,024 bytes, as on S3.
function validKeyLength(url) {
  const rawPath = url.split('?')[0];
  const slash = rawPath.indexOf('/', 1);
  if (slash < 0) return true;
  return Buffer.byteLength(decodeURIComponent(rawPath.slice(slash + 1)), 'utf8') <= 1024;
}

// --- SOAP 2006-03-01 stand-in ---------------------------------------------------------------
class SoapFault extends Error {
  constructor(code, message) { super(message); this.code = code; }
}

function soapEnvelope(inner) {
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" ' +
    'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">' +
    `<soapenv:Body>${inner}</soapenv:Body></soapenv:Envelope>`;
}

function soapFault(fault) {
  return soapEnvelope('<soapenv:Fault>' +
    `<faultcode xmlns:aws="${SOAP_NS}">aws:${xmlEscape(fault.code)}</faultcode>` +
    `<faultstring>${xmlEscape(fault.message)}</faultstring></soapenv:Fault>`);
}

// Strips namespace prefixes so that any prefix choice of the client reads the same.
function localName(name) {
  const at = name.indexOf(':');
  return at < 0 ? name : name.slice(at + 1);
}

function parseSoap(text) {
  if (/<!DOCTYPE|<!ENTITY/i.test(text)) throw new SoapFault('Client.MalformedXML', 'DTDs are not accepted');
  const valid = xmlParser.validate(text);
  if (valid !== true) throw new SoapFault('Client.MalformedXML', 'The XML you provided was not well-formed');
  const doc = xmlParser.parse(text, { ignoreAttributes: true, ignoreNameSpace: true, parseNodeValue: false,
    trimValues: false, arrayMode: false, tagValueProcessor: v => xmlUnescape(v) });
  const env = doc.Envelope;
  const body = env && env.Body;
  if (!body || typeof body !== 'object') throw new SoapFault('Client.MalformedXML', 'No SOAP body');
  const ops = Object.keys(body);
  if (ops.length !== 1) throw new SoapFault('Client.InvalidRequest', 'Exactly one operation expected');
  const op = localName(ops[0]);
  const params = body[ops[0]] || {};
  const str = v => (v === undefined || v === null) ? '' : (typeof v === 'object' ? '' : String(v));
  return { op, params, str };
}

function checkSoap(op, params, str, keys) {
  const keyId = str(params.AWSAccessKeyId);
  const stamp = str(params.Timestamp);
  const secret = keys.get(keyId);
  if (secret === undefined) throw new SoapFault('Client.InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.');
  const when = new Date(stamp);
  if (!/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$/.test(stamp) || isNaN(when)) {
    throw new SoapFault('Client.InvalidArgument', 'Invalid Timestamp');
  }
  if (Math.abs(Date.now() - when) > MAX_SKEW_MS) {
    throw new SoapFault('Client.RequestTimeTooSkewed', 'The difference between the request time and the current time is too large.');
  }
  const expected = hmacSha1Base64(secret, 'AmazonS3' + op + stamp);
  if (!sameText(expected, str(params.Signature))) {
    throw new SoapFault('Client.SignatureDoesNotMatch', 'The request signature we calculated does not match the signature you provided. Check your key and signing method.');
  }
  return 'AmazonS3' + op + stamp;
}

async function soapListBucket(store, opts, p, str) {
  const bucket = str(p.Bucket);
  if (!(await store.getBucket(bucket))) throw new SoapFault('Client.NoSuchBucket', 'The specified bucket does not exist');
  const prefix = str(p.Prefix);
  const marker = str(p.Marker);
  const delimiter = str(p.Delimiter);
  const asked = p.MaxKeys === undefined || str(p.MaxKeys) === '' ? 1000 : integerParameter(str(p.MaxKeys).trim());
  if (asked === null) throw new SoapFault('Client.InvalidArgument', 'Invalid MaxKeys');
  const maxKeys = Math.min(asked, opts.pageSize);
  // One sorted run of keys and common prefixes, as S3 pages through them; metadata is read for
  // the page only.
  const items = await store.listEntries(bucket, { prefix, delimiter, startAfter: marker });
  const { page, more: truncated } = await store.standingPage(bucket, items, maxKeys);
  for (const item of page.filter(i => !i.prefix)) {
    item.object = { key: item.key, size: item.meta['content-length'], metadata: item.meta,
      lastModifiedDate: new Date(item.meta['last-modified']) };
  }
  // A key XML 1.0 carries in no form (NUL, ESC, U+FFFE) is refused, never written as a document
  // no XML reader takes; REST lists it with encoding-type=url.
  const shown = text => {
    if (!xmlCarries(text)) {
      throw new SoapFault('Client.InvalidArgument', 'The listing holds a key or prefix with a character XML 1.0 cannot ' +
        'carry (such as NUL, ESC or U+FFFE); list it through REST with encoding-type=url');
    }
    return xmlEscape(text);
  };
  let xml = `<ListBucketResponse xmlns="${SOAP_NS}"><ListBucketResponse>` +
    `<Name>${xmlEscape(bucket)}</Name><Prefix>${shown(prefix)}</Prefix><Marker>${shown(marker)}</Marker>`;
  if (truncated && delimiter && opts.nextMarker && page.length) {
    xml += `<NextMarker>${shown(page[page.length - 1].key)}</NextMarker>`;
  }
  xml += `<MaxKeys>${maxKeys}</MaxKeys>`;
  if (delimiter) xml += `<Delimiter>${shown(delimiter)}</Delimiter>`;
  xml += `<IsTruncated>${truncated}</IsTruncated>`;
  for (const item of page) {
    if (item.prefix) {
      xml += `<CommonPrefixes><Prefix>${shown(item.key)}</Prefix></CommonPrefixes>`;
      continue;
    }
    const o = item.object;
    xml += `<Contents><Key>${shown(o.key)}</Key>` +
      `<LastModified>${o.lastModifiedDate.toISOString()}</LastModified>` +
      `<ETag>${xmlEscape(o.metadata.etag || '')}</ETag><Size>${o.size}</Size>` +
      '<Owner><ID>123456789000</ID><DisplayName>S3rver</DisplayName></Owner>' +
      '<StorageClass>STANDARD</StorageClass></Contents>';
  }
  return xml + '</ListBucketResponse></ListBucketResponse>';
}

// S3's own limits on a key: not empty, at most 1,024 bytes of UTF-8.
function checkKey(key) {
  if (!key) throw new SoapFault('Client.InvalidArgument', 'A key must not be empty');
  if (Buffer.byteLength(key, 'utf8') > 1024) throw new SoapFault('Client.KeyTooLongError', 'Your key is too long');
}

async function soapDeleteObject(store, p, str) {
  const bucket = str(p.Bucket);
  const key = str(p.Key);
  checkKey(key);
  if (!(await store.getBucket(bucket))) throw new SoapFault('Client.NoSuchBucket', 'The specified bucket does not exist');
  if (!(await store.existsObject(bucket, key))) throw new SoapFault('Client.NoSuchKey', 'The specified key does not exist.');
  await store.deleteObject(bucket, key);
  return `<DeleteObjectResponse xmlns="${SOAP_NS}"><DeleteObjectResponse>` +
    '<Code>204</Code><Description>No Content</Description></DeleteObjectResponse></DeleteObjectResponse>';
}

async function soapCopyObject(store, p, str) {
  const [sb, sk, db, dk] = [p.SourceBucket, p.SourceKey, p.DestinationBucket, p.DestinationKey].map(str);
  for (const k of [sk, dk]) checkKey(k);
  for (const b of [sb, db]) {
    if (!(await store.getBucket(b))) throw new SoapFault('Client.NoSuchBucket', 'The specified bucket does not exist');
  }
  if (!(await store.existsObject(sb, sk))) throw new SoapFault('Client.NoSuchKey', 'The specified key does not exist.');
  let meta;
  try {
    meta = await store.copyObject(sb, sk, db, dk, null);
  } catch (err) {
    // The source deleted since it was found, or the destination's bucket.
    if (err.code === 'NoSuchKey') throw new SoapFault('Client.NoSuchKey', 'The specified key does not exist.');
    if (err.code === 'NoSuchBucket') throw new SoapFault('Client.NoSuchBucket', 'The specified bucket does not exist');
    throw err;
  }
  // As stored: a request that changed the copy since answers for itself.
  const modified = new Date(meta['last-modified']);
  return `<CopyObjectResponse xmlns="${SOAP_NS}"><CopyObjectResult>` +
    `<LastModified>${modified.toISOString()}</LastModified><ETag>${xmlEscape((meta && meta.etag) || '')}</ETag>` +
    '</CopyObjectResult></CopyObjectResponse>';
}

function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', c => {
      size += c.length;
      if (size > limit) { reject(new SoapFault('Client.MaxMessageLengthExceeded', 'Request too large')); req.destroy(); return; }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

async function handleSoap(req, res, store, opts, keys, log, entry) {
  let status = 200;
  let out;
  try {
    if (req.method !== 'POST') throw new SoapFault('Client.InvalidRequest', 'SOAP requests are POSTed');
    const text = await readBody(req, MAX_SOAP_BODY);
    const { op, params, str } = parseSoap(text);
    entry.operation = op;
    entry.params = {};
    for (const name of ['Bucket', 'Prefix', 'Marker', 'MaxKeys', 'Delimiter', 'Key', 'SourceBucket', 'SourceKey',
      'DestinationBucket', 'DestinationKey', 'MetadataDirective', 'Timestamp']) {
      if (params[name] !== undefined) entry.params[name] = str(params[name]);
    }
    if (params.AccessControlList !== undefined) entry.params.AccessControlList = JSON.stringify(params.AccessControlList);
    entry.stringToSign = checkSoap(op, params, str, keys);
    switch (op) {
      case 'ListBucket': out = soapEnvelope(await soapListBucket(store, opts, params, str)); break;
      case 'DeleteObject': out = soapEnvelope(await soapDeleteObject(store, params, str)); break;
      case 'CopyObject': out = soapEnvelope(await soapCopyObject(store, params, str)); break;
      default: throw new SoapFault('Client.NotImplemented', `${op} is not served here`);
    }
  } catch (err) {
    const fault = err instanceof SoapFault ? err : new SoapFault('Server.InternalError', 'We encountered an internal error. Please try again.');
    status = 500;
    out = soapFault(fault);
    entry.fault = fault.code;
  }
  entry.status = status;
  log(entry);
  res.writeHead(status, { 'Content-Type': 'text/xml; charset=utf-8', 'Content-Length': Buffer.byteLength(out),
    'Date': new Date().toUTCString() });
  res.end(out);
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  if (opts.help) {
    process.stdout.write(USAGE);
    return;
  }
  const keys = loadKeys(opts.keysFile);
  pauseFile(opts.pauseFile);
  const directory = opts.directory || fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-s3-'));
  try {
    fs.mkdirSync(directory, { recursive: true });
    fs.accessSync(directory, fs.constants.W_OK);
    const probe = path.join(directory, `.write-probe-${process.pid}`);
    fs.writeFileSync(probe, '');
    fs.unlinkSync(probe);
  } catch (err) {
    throw new Error(`the data folder ${directory} is not a writable folder (${err.code || err.message}); ` +
      'give --directory a folder this user may write');
  }
  // Before anything in the folder changes: another server's upload in progress is its own.
  const holder = await holdDataFolder(directory);
  const log = makeLog(opts.log);

  const s3 = new S3rver({
    silent: true,
    directory,
    // s3rver's own SigV2 check signs a blank Date line and the decoded path, so it rejects
    // correct requests: ours below decides, and s3rver only needs to know the key ids.
    allowMismatchedSignatures: true,
    vhostBuckets: false,
  });
  s3.store = s3.context.store = new SafeStore(directory);
  installOperations(s3);
  for (const [id, secret] of keys) AWSAccount.DUMMY_ACCOUNT.createKeyPair(id, secret);
  for (const b of opts.buckets) await s3.store.putBucket(b);
  // Each bucket's index is read while the server serves: a listing waits for its bucket's.
  s3.store.open();
  const s3Handler = s3.callback();

  const server = http.createServer((req, res) => {
    try {
      route(req, res);
    } catch (err) {
      // A request the checks cannot even read (bad escapes in its path or query) gets an S3
      // error, never the server's end.
      if (!res.headersSent) restError(res, 400, 'InvalidURI', "Couldn't parse the specified URI.");
      else res.destroy();
    }
  });
  // The request whose body a connection is reading, until it has arrived whole.
  const reading = new WeakMap();
  server.on('request', req => {
    reading.set(req.socket, req);
    req.on('end', () => reading.delete(req.socket));
  });
  // A client that ends its side of the connection before the body it announced is told so as S3
  // tells it (the store has refused the body); anything else the parser cannot read gets what
  // Node answers by default. Written before the end, as Node does: a short answer leaves at once.
  server.on('clientError', (err, socket) => {
    const req = reading.get(socket);
    if (socket.writable && socket.bytesWritten === 0) {
      if (err.code === 'HPE_INVALID_EOF_STATE' && req && !req.complete) {
        socket.write(rawRestError(400, 'Bad Request', 'IncompleteBody',
          'You did not provide the number of bytes specified by the Content-Length HTTP header'));
      } else if (err.code === 'HPE_HEADER_OVERFLOW') {
        socket.write('HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n\r\n');
      } else if (err.code === 'ERR_HTTP_REQUEST_TIMEOUT') {
        socket.write('HTTP/1.1 408 Request Timeout\r\nConnection: close\r\n\r\n');
      } else {
        socket.write('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
      }
    }
    socket.destroy(err);
  });
  const route = (req, res) => {
    const entry = { method: req.method, url: req.url, headers: req.rawHeaders.slice() };
    if (req.url.split('?')[0] === opts.soapPath) {
      handleSoap(req, res, s3.store, opts, keys, log, entry);
      return;
    }
    const verdict = checkRest(req, keys);
    entry.stringToSign = verdict.stringToSign;
    // Logged as the answer's head goes out, so the entry is there before the client has it.
    const writeHead = res.writeHead;
    res.writeHead = function (status, ...rest) {
      entry.status = status;
      log(entry);
      return writeHead.call(this, status, ...rest);
    };
    if (verdict.error) {
      req.resume();
      restError(res, ...verdict.error);
      return;
    }
    if (!REST_METHODS.has(req.method)) {
      req.resume();
      restError(res, 405, 'MethodNotAllowed', 'The specified method is not allowed against this resource.',
        { Method: req.method, ResourceType: resourceType(req.url) }, { Allow: [...REST_METHODS].join(', ') });
      return;
    }
    // A name S3 does not allow is the client's mistake, answered as S3 answers it, before the
    // store (which keeps buckets as folders) is asked.
    const bucket = bucketOf(req.url);
    if (bucket !== null && !validBucketName(bucket)) {
      req.resume();
      restError(res, 400, 'InvalidBucketName', 'The specified bucket is not valid.', { BucketName: bucket });
      return;
    }
    // A new bucket is made only under a name S3 would make it under.
    if (req.method === 'PUT' && resourceType(req.url) === 'BUCKET' && queryParameters(req.url).length === 0 &&
        newBucketNameProblem(bucket)) {
      req.resume();
      restError(res, 400, 'InvalidBucketName', 'The specified bucket is not valid.', { BucketName: bucket });
      return;
    }
    if (!validKeyLength(req.url)) {
      req.resume();
      restError(res, 400, 'KeyTooLongError', 'Your key is too long');
      return;
    }
    // A subresource the server does not serve is never taken for the plain resource.
    const unserved = unservedSubresource(queryParameters(req.url).map(p => p.name));
    if (unserved !== null) {
      req.resume();
      restError(res, 501, 'NotImplemented', 'A parameter you provided implies functionality that is not implemented',
        { Resource: req.url.split('?')[0], RequestId: crypto.randomBytes(8).toString('hex').toUpperCase() });
      return;
    }
    req.url = keyAsOneSegment(req.url);
    s3Handler(req, res);
  };
  server.on('error', err => {
    const why = err.code === 'EADDRINUSE' ? `port ${opts.port} on 127.0.0.1 is taken; give --port another port, or 0 for a free one`
      : err.code === 'EACCES' ? `port ${opts.port} on 127.0.0.1 may not be used by this user; give --port another port, or 0 for a free one`
        : err.message;
    process.stderr.write(`s3server: ${why}\n`);
    process.exit(1);
  });
  server.listen(opts.port, '127.0.0.1', () => {
    holder.tell(server.address().port);
    process.stdout.write(`listening on http://127.0.0.1:${server.address().port}\n`);
  });
  // Said on standard output, so that who started the server can tell a stop from a clean end.
  const stop = signal => {
    try {
      process.stdout.write(`s3server: stopped by ${signal}\n`);
    } catch {
      // An output gone costs only this line.
    }
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  // Ctrl+\ at the terminal of the run that started it: an end as Ctrl+C's, with no core dump.
  process.on('SIGQUIT', stop);
}

main().catch(err => {
  process.stderr.write(`s3server: ${err.message}\n`);
  if (err instanceof UsageError) process.stderr.write(USAGE);
  process.exit(err instanceof UsageError ? 2 : 1);
});
