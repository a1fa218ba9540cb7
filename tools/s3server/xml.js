'use strict';

// Characters XML 1.0 carries in no form, neither as themselves nor as character references.
const NOT_XML = /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

// Markup as entities and the blanks XML 1.0 carries (tab, line feed, carriage return) as
// character references: a raw CR would reach the client as LF. Text holding a character of
// NOT_XML cannot be written as XML at all; its callers check it with xmlCarries.
function xmlEscape(s) {
  return String(s).replace(/[&<>"'\x00-\x1f]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' }[c] ||
    `&#${c.charCodeAt(0)};`));
}

// Whether Text can be written into an XML 1.0 document.
function xmlCarries(s) {
  return !NOT_XML.test(String(s));
}

module.exports = { xmlEscape, xmlCarries, NOT_XML };
