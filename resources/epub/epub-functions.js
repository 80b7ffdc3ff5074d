// The book page's layout and positions. The chapter's body lies in #tarnel-bookinner; in the paged
// layout the body is laid out in columns one screen wide (two side by side on a wide screen) and
// the document scrolls sideways, in the vertical layout it is one column that scrolls down.
// Fractions are of the document's scroll width (paged) or height (vertical); node paths are the
// child indices from #tarnel-bookinner down to a node, joined by "/".
'use strict';

function pageLayoutValue() {
  var meta = document.getElementById('corvane_layout');
  return meta && meta.getAttribute('content') === '0' ? 0 : 1;
}

// The margin above and below the columns: the template's until the view sets one.
function currentVerticalMargin() {
  if (verticalMargin === null) {
    var meta = document.getElementById('corvane_layout');
    verticalMargin = meta ? Number(meta.getAttribute('data-margin')) || 0 : 0;
  }
  return verticalMargin;
}

function isPaged() { return pageLayoutValue() === 1; }

function docWidth() { return Math.max(1, document.documentElement.scrollWidth); }
function docHeight() { return Math.max(1, document.documentElement.scrollHeight); }

// Lays the body out for the window as it is now.
function paginate() {
  var body = document.body;
  if (!body) return;
  var pad = document.getElementById('tarnel-pagepad');
  if (pad) pad.parentNode.removeChild(pad);
  if (!isPaged()) return;
  var w = window.innerWidth, h = window.innerHeight, m = currentVerticalMargin();
  var column = w < 1.33 * h ? w : w / 2;
  var s = body.style;
  s.setProperty('height', Math.max(1, h - 2 * m) + 'px', 'important');
  s.setProperty('width', w + 'px', 'important');
  s.setProperty('margin-top', m + 'px', 'important');
  s.setProperty('-webkit-column-width', column + 'px', 'important');
  s.setProperty('-webkit-column-gap', '0px', 'important');
  // Two columns a screen: a last column alone gets an empty one beside it, so the last screen
  // scrolls fully into view.
  var width = document.documentElement.scrollWidth;
  if (column < w && Math.round(width / column) % 2 === 1) {
    pad = document.createElement('div');
    pad.id = 'tarnel-pagepad';
    pad.style.cssText = 'break-before: column; -webkit-column-break-before: always; height: 1px;';
    body.appendChild(pad);
  }
}

function pageCount() {
  if (isPaged())
    return Math.max(1, Math.round(docWidth() / Math.max(1, window.innerWidth)));
  return Math.max(1, Math.ceil(docHeight() / Math.max(1, window.innerHeight)));
}

// The fraction at which a rectangle of the viewport starts.
function rectFraction(rect) {
  if (isPaged()) return Math.min(1, Math.max(0, (rect.left + window.pageXOffset) / docWidth()));
  return Math.min(1, Math.max(0, (rect.top + window.pageYOffset) / docHeight()));
}

function findAnchor(anchor) {
  anchor = String(anchor);
  var el = document.getElementById(anchor);
  if (!el) {
    var named = document.getElementsByName(anchor);
    el = named.length ? named[0] : null;
  }
  return el;
}

// The fraction of the anchor, -1 when the page has none.
function anchorPercent(anchor) {
  var el = findAnchor(anchor);
  if (!el) return -1;
  var rects = el.getClientRects();
  var rect = rects.length ? rects[0] : el.getBoundingClientRect();
  return rectFraction(rect);
}

function bookInner() { return document.getElementById('tarnel-bookinner') || document.body; }

function nodeAtPath(path) {
  var node = bookInner();
  var parts = String(path).split('/');
  for (var i = 0; i < parts.length; ++i) {
    if (parts[i] === '') continue;
    var index = parseInt(parts[i], 10);
    if (!(index >= 0) || !node.childNodes || index >= node.childNodes.length) return null;
    node = node.childNodes[index];
  }
  return node;
}

function pathOfNode(node) {
  var root = bookInner();
  var parts = [];
  while (node && node !== root) {
    var parent = node.parentNode;
    if (!parent) return null;
    parts.unshift(Array.prototype.indexOf.call(parent.childNodes, node));
    node = parent;
  }
  return node === root ? parts.join('/') : null;
}

// The fraction of a text position, -1 when the path names no node.
function notePosPercent(path, offset) {
  var node = nodeAtPath(path);
  if (!node) return -1;
  var range = document.createRange();
  try {
    var length = node.nodeType === 3 ? node.length : node.childNodes.length;
    range.setStart(node, Math.min(Math.max(0, Number(offset) || 0), length));
    range.collapse(true);
  } catch (e) {
    range.selectNode(node);
  }
  var rects = range.getClientRects();
  var rect = rects.length ? rects[0] : range.getBoundingClientRect();
  if (!rects.length && node.nodeType === 1) rect = node.getBoundingClientRect();
  return rectFraction(rect);
}

// The fraction of a note's highlight, -1 when the page shows none.
function anchorNotePercent(noteId) {
  var id = String(noteId);
  var marks = document.querySelectorAll('[data-tarnel-note]');
  for (var i = 0; i < marks.length; ++i)
    if (marks[i].getAttribute('data-tarnel-note') === id) return rectFraction(marks[i].getBoundingClientRect());
  return -1;
}

// The caret position at a viewport point, or null.
function caretAt(x, y) {
  var range = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
  if (!range || !bookInner().contains(range.startContainer)) return null;
  return range;
}

function bookMarkOf(range, fraction) {
  var path = range ? pathOfNode(range.startContainer) : null;
  if (path === null) return '';
  return path + '|' + range.startOffset + '|' + Number(fraction).toFixed(6);
}

// The first text position shown, scanning down the visible column.
function getCurrentBookMark() {
  var x = isPaged() ? currentVerticalMargin() : window.innerWidth / 2;
  var inner = bookInner().getBoundingClientRect();
  x = Math.max(x, inner.left + 2);
  for (var y = 2; y < window.innerHeight; y += 8) {
    var range = caretAt(Math.min(x, window.innerWidth - 1), y);
    if (range) {
      var fraction = isPaged() ? (window.pageXOffset + window.innerWidth / 2) / docWidth()
                               : (window.pageYOffset + y) / docHeight();
      return bookMarkOf(range, Math.min(1, fraction));
    }
  }
  return '';
}

// The text position at a height of the view.
function getCurrentBookMarkFromPos(y) {
  y = Number(y);
  var inner = bookInner().getBoundingClientRect();
  var xs = [window.innerWidth / 2, Math.max(inner.left + 2, 2)];
  for (var i = 0; i < xs.length; ++i) {
    var range = caretAt(xs[i], y);
    if (range) {
      var fraction = isPaged() ? (window.pageXOffset + xs[i]) / docWidth() : (window.pageYOffset + y) / docHeight();
      return bookMarkOf(range, Math.min(1, fraction));
    }
  }
  return '';
}

// The word at a point of the view.
function textAtPoint(x, y) {
  var range = caretAt(Number(x), Number(y));
  if (!range || range.startContainer.nodeType !== 3) return '';
  var text = range.startContainer.data;
  var start = range.startOffset, end = range.startOffset;
  while (start > 0 && !/\s/.test(text.charAt(start - 1))) --start;
  while (end < text.length && !/\s/.test(text.charAt(end))) ++end;
  return text.substring(start, end);
}

// Search hits: every occurrence of the text, case ignored, marked in the page.
function clearSearchResults() {
  var marks = document.querySelectorAll('span.tarnel-search');
  for (var i = 0; i < marks.length; ++i) {
    var m = marks[i], parent = m.parentNode;
    while (m.firstChild) parent.insertBefore(m.firstChild, m);
    parent.removeChild(m);
    parent.normalize();
  }
}

// Marks every occurrence of the text (case ignored); no text clears the marks. Answers how many.
function highlightSearchResults(text) {
  clearSearchResults();
  var needle = text === undefined || text === null ? '' : String(text).toLowerCase();
  if (!needle) return 0;
  var walker = document.createTreeWalker(bookInner(), NodeFilter.SHOW_TEXT, null);
  var nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  var count = 0;
  for (var i = 0; i < nodes.length; ++i) {
    var node = nodes[i];
    var at = node.data.toLowerCase().indexOf(needle);
    while (at >= 0) {
      var hit = node.splitText(at);
      var rest = hit.splitText(needle.length);
      var mark = document.createElement('span');
      mark.className = 'tarnel-search';
      hit.parentNode.insertBefore(mark, hit);
      mark.appendChild(hit);
      ++count;
      node = rest;
      at = node.data.toLowerCase().indexOf(needle);
    }
  }
  return count;
}

// The marked hits in reading order, each {"_offset": {left, top, width, height}}: its box in the
// content's coordinates (paged: "left" runs across every screen page of the file).
function highlightSearchResultList() {
  var marks = document.querySelectorAll('span.tarnel-search');
  var found = [];
  for (var i = 0; i < marks.length; ++i) {
    var r = marks[i].getBoundingClientRect();
    found.push({ _offset: { left: r.left + window.pageXOffset, top: r.top + window.pageYOffset,
                            width: r.width, height: r.height } });
  }
  return found;
}

// Draws the page's highlight list again (the list is the view's; nothing to draw without one).
function reloadAllHighlights() {
  return highlightList.length;
}
