'use strict';
// The subresources of S3's REST interface: the query parameters that name an operation or a part
// of a resource (?acl, ?uploads, ?versionId=...) rather than qualify a request. Signature version
// 2 signs some of them (as S3 and its clients sign them); the server serves a few and answers
// every other one 501 NotImplemented, once the request's signature has been checked, so that a
// client is never handed the plain resource (a bucket's listing for ?versioning, an object's whole
// body for ?partNumber) as if it were what it asked for. Any other query parameter qualifies the
// request and is read, or left alone, by the operation it is sent to.

// name: [signed by signature version 2, served (true, false, or served only beside another name)]
const SUBRESOURCES = {
  'accelerate': [true, false],
  'acl': [true, false],
  'analytics': [true, false],
  'attributes': [false, false],
  'cors': [true, false],
  'defaultObjectAcl': [true, false],
  'delete': [true, true],  // multi-object delete (POST on a bucket)
  'encryption': [false, false],
  'intelligent-tiering': [false, false],
  'inventory': [true, false],
  'legal-hold': [false, false],
  'lifecycle': [true, false],
  'location': [true, true],  // a bucket's region
  'logging': [true, false],
  'metrics': [true, false],
  'notification': [true, false],
  'object-lock': [true, false],
  'ownershipControls': [false, false],
  'partNumber': [true, 'uploadId'],  // a part's upload; a part of a stored object is not served
  'policy': [true, false],
  'policyStatus': [false, false],
  'publicAccessBlock': [false, false],
  'replication': [true, false],
  'requestPayment': [true, false],
  'response-cache-control': [true, true],  // the headers of a GET's answer
  'response-content-disposition': [true, true],
  'response-content-encoding': [true, true],
  'response-content-language': [true, true],
  'response-content-type': [true, true],
  'response-expires': [true, true],
  'restore': [true, false],
  'retention': [false, false],
  'select': [true, false],
  'select-type': [true, false],
  'storageClass': [true, false],
  'tagging': [true, false],
  'torrent': [true, false],
  'uploadId': [true, true],  // a multipart upload's parts, completion and abort
  'uploads': [true, true],  // a multipart upload's start, and the uploads in progress
  'versionId': [true, false],
  'versioning': [true, false],
  'versions': [true, false],
  'website': [true, false],
};

function known(name) {
  return Object.prototype.hasOwnProperty.call(SUBRESOURCES, name);
}

// Whether signature version 2 signs the query parameter Name.
function signedSubresource(name) {
  return known(name) && SUBRESOURCES[name][0];
}

// The first subresource among the query's parameter Names that the server does not serve; null
// when it serves them all.
function unservedSubresource(names) {
  for (const name of names) {
    if (!known(name)) continue;
    const served = SUBRESOURCES[name][1];
    if (served === true || (typeof served === 'string' && names.includes(served))) continue;
    return name;
  }
  return null;
}

module.exports = { SUBRESOURCES, signedSubresource, unservedSubresource };
