'use strict';
// A strict reader of the small XML documents S3 requests carry in their bodies: well-formed XML 1.0
// in UTF-8 only, no document type (so no entity of any size or origin), bounded in size and depth,
// and each element's text exactly as the document gives it (references resolved, line ends read as
// XML reads them): nothing trimmed, nothing turned into a number or a boolean.

class XmlError extends Error {}

const { NOT_XML } = require('./xml');

const NAME = /[A-Za-z_:\u00C0-\uFFFF][A-Za-z0-9_:.\-\u00B7\u00C0-\uFFFF]*/y;
const DECLARATION = /<\?xml\s+version\s*=\s*(["'])1\.[0-9]+\1(?:\s+encoding\s*=\s*(["'])([A-Za-z][A-Za-z0-9._-]*)\2)?(?:\s+standalone\s*=\s*(["'])(?:yes|no)\4)?\s*\?>/y;
const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function allowedCode(code) {
  return code === 0x9 || code === 0xa || code === 0xd || (code >= 0x20 && code <= 0xd7ff) ||
    (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
}

// Text with its references resolved; an "&" that starts none, or one naming a character XML does
// not allow, is not XML.
function resolved(text) {
  if (!text.includes('&')) return text;
  let out = '';
  let at = 0;
  for (let amp = text.indexOf('&'); amp !== -1; amp = text.indexOf('&', at)) {
    out += text.slice(at, amp);
    const m = /^&(?:#([0-9]{1,7})|#x([0-9a-fA-F]{1,6})|(lt|gt|amp|quot|apos));/.exec(text.slice(amp, amp + 12));
    if (!m) throw new XmlError('an "&" that starts no reference');
    if (m[3]) {
      out += ENTITIES[m[3]];
    } else {
      const code = m[1] !== undefined ? parseInt(m[1], 10) : parseInt(m[2], 16);
      if (!allowedCode(code)) throw new XmlError('a reference to a character XML does not allow');
      out += String.fromCodePoint(code);
    }
    at = amp + m[0].length;
  }
  return out + text.slice(at);
}

// The document in Bytes as its root element: { name, local, attributes (a Map), children, text },
// where text is the element's own character data and children its elements. Throws XmlError for
// anything but a well-formed document within the limits.
function readXml(bytes, { maxBytes = 4 << 20, maxDepth = 16 } = {}) {
  if (bytes.length > maxBytes) throw new XmlError('the document is too large');
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (err) {
    throw new XmlError('the document is not UTF-8');
  }
  // XML reads every CR LF and lone CR as LF; a CR the text holds comes as a reference.
  text = text.replace(/\r\n?/g, '\n');
  if (NOT_XML.test(text)) throw new XmlError('a character XML does not allow');
  let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  const fail = why => {
    throw new XmlError(why);
  };
  const startsWith = s => text.startsWith(s, at);
  const blanks = () => {
    const from = at;
    while (at < text.length && ' \t\n'.includes(text[at])) at++;
    return at > from;
  };
  const name = () => {
    NAME.lastIndex = at;
    const m = NAME.exec(text);
    if (!m) fail('a name expected');
    at += m[0].length;
    return m[0];
  };
  const until = (end, what) => {
    const found = text.indexOf(end, at);
    if (found === -1) fail(`an unclosed ${what}`);
    const inner = text.slice(at, found);
    at = found + end.length;
    return inner;
  };
  const comment = () => {
    at += 4;
    const inner = until('-->', 'comment');
    if (inner.includes('--') || inner.endsWith('-')) fail('"--" in a comment');
  };
  const instruction = () => {
    at += 2;
    if (/^xml$/i.test(name())) fail('an XML declaration not at the start');
    until('?>', 'processing instruction');
  };
  const misc = () => {
    for (;;) {
      blanks();
      if (startsWith('<!--')) comment();
      else if (startsWith('<!DOCTYPE')) fail('a document type is not accepted');
      else if (startsWith('<?')) instruction();
      else return;
    }
  };
  const element = depth => {
    if (depth >= maxDepth) fail('elements nested too deeply');
    at++;
    const qname = name();
    const node = { name: qname, local: qname.slice(qname.indexOf(':') + 1), attributes: new Map(), children: [], text: '' };
    for (;;) {
      const spaced = blanks();
      if (startsWith('/>')) {
        at += 2;
        return node;
      }
      if (startsWith('>')) {
        at++;
        break;
      }
      if (!spaced) fail('a blank expected between attributes');
      const attribute = name();
      blanks();
      if (!startsWith('=')) fail('"=" expected');
      at++;
      blanks();
      const quote = text[at];
      if (quote !== '"' && quote !== "'") fail('a quoted value expected');
      at++;
      const value = until(quote, 'attribute value');
      if (value.includes('<')) fail('"<" in an attribute value');
      if (node.attributes.has(attribute)) fail('an attribute given twice');
      node.attributes.set(attribute, resolved(value));
    }
    for (;;) {
      if (at >= text.length) fail(`an unclosed element ${qname}`);
      if (startsWith('</')) {
        at += 2;
        if (name() !== qname) fail(`${qname} closed by another name`);
        blanks();
        if (!startsWith('>')) fail('">" expected');
        at++;
        return node;
      }
      if (startsWith('<!--')) {
        comment();
      } else if (startsWith('<![CDATA[')) {
        at += 9;
        node.text += until(']]>', 'CDATA section');
      } else if (startsWith('<?')) {
        instruction();
      } else if (startsWith('<!')) {
        fail('a declaration inside an element');
      } else if (startsWith('<')) {
        node.children.push(element(depth + 1));
      } else {
        const end = text.indexOf('<', at);
        const raw = text.slice(at, end === -1 ? text.length : end);
        if (raw.includes(']]>')) fail('"]]>" in text');
        node.text += resolved(raw);
        at += raw.length;
      }
    }
  };

  if (startsWith('<?xml')) {
    DECLARATION.lastIndex = at;
    const m = DECLARATION.exec(text);
    if (!m) fail('a malformed XML declaration');
    if (m[3] !== undefined && !/^utf-?8$/i.test(m[3])) fail('an encoding other than UTF-8');
    at += m[0].length;
  }
  misc();
  if (!startsWith('<')) fail('no document element');
  const root = element(0);
  misc();
  if (at !== text.length) fail('content after the document element');
  return root;
}

module.exports = { readXml, XmlError };
