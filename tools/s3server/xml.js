'use strict';

// Markup as entities and control characters as character references: a raw CR would reach the
// client as LF.
function xmlEscape(s) {
  return String(s).replace(/[&<>"'\x00-\x1f]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' }[c] ||
    `&#${c.charCodeAt(0)};`));
}

module.exports = { xmlEscape };
