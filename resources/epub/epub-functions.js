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

// The viewport size the body was last laid out for (null: not laid out yet).
var paginatedSize = null;

// Lays the body out for the window as it is now.
function paginate() {
  var body = document.body;
  if (!body) return;
  paginatedSize = [window.innerWidth, window.innerHeight];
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

// The engine hands a new size of the view to the page a moment after the view took it (a page
// loaded before its view was placed lays out at the engine's first size): once laid out, a
// viewport of another size asks the view to lay the page out again.
window.addEventListener('resize', function () {
  if (!paginatedSize || (paginatedSize[0] === window.innerWidth && paginatedSize[1] === window.innerHeight))
    return;
  postEvent('/events/viewportResized');
});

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

// Our own marks in the chapter: highlight spans and search spans wrap the chapter's text, the notes
// shown under a highlight are boxes of their own. Each carries a property no book markup can set.
function isOurWrapper(n) { return n.nodeType === 1 && (n.tarnelMark === 'note' || n.tarnelMark === 'search'); }
function isOurBox(n) { return n.nodeType === 1 && n.tarnelMark === 'box'; }
function insideOurBox(n) {
  for (; n && n !== document.body; n = n.parentNode) if (isOurBox(n)) return true;
  return false;
}

// The chapter's own children of an element, as positions count them: our wrappers are seen
// through, our boxes are not there, and text nodes side by side (a text our marks split) are one
// text. Items are {node} or {texts: [text nodes]}.
function logicalChildren(el) {
  if (childCache) {
    var cached = childCache.get(el);
    if (cached) return cached;
  }
  var out = [];
  (function walk(parent) {
    for (var c = parent.firstChild; c; c = c.nextSibling) {
      if (isOurBox(c)) continue;
      if (isOurWrapper(c)) { walk(c); continue; }
      if (c.nodeType === 3) {
        var last = out.length ? out[out.length - 1] : null;
        if (last && last.texts) last.texts.push(c);
        else out.push({ texts: [c] });
      } else {
        out.push({ node: c });
      }
    }
  })(el);
  if (childCache) childCache.set(el, out);
  return out;
}

// While the highlights are drawn, the children of elements whose text no highlight split yet are
// read once (drawHighlight forgets the elements it splits text in).
var childCache = null;

function logicalParent(node) {
  var p = node.parentNode;
  while (p && isOurWrapper(p)) p = p.parentNode;
  return p;
}

// The path of a chapter element ("" for the chapter itself), null outside it.
function pathOfElement(el) {
  var root = bookInner(), parts = [];
  while (el && el !== root) {
    var parent = logicalParent(el);
    if (!parent) return null;
    var kids = logicalChildren(parent), at = -1;
    for (var i = 0; i < kids.length; ++i) if (kids[i].node === el) { at = i; break; }
    if (at < 0) return null;
    parts.unshift(at);
    el = parent;
  }
  return el === root ? parts.join('/') : null;
}

function joinPath(path, index) { return path === '' ? String(index) : path + '/' + index; }

// A DOM position as the chapter's own: {path, offset}, the offset in characters of a text or in
// children of an element. Null outside the chapter or inside our boxes.
function logicalPosition(node, offset) {
  if (!node || insideOurBox(node) || !bookInner().contains(node)) return null;
  if (node.nodeType === 3) {
    var parent = logicalParent(node), base = pathOfElement(parent);
    if (base === null) return null;
    var kids = logicalChildren(parent);
    for (var i = 0; i < kids.length; ++i) {
      if (!kids[i].texts) continue;
      var sum = 0;
      for (var j = 0; j < kids[i].texts.length; ++j) {
        if (kids[i].texts[j] === node) return { path: joinPath(base, i), offset: sum + offset };
        sum += kids[i].texts[j].length;
      }
    }
    return null;
  }
  // A boundary between children: the text it touches when there is one, else the element's count.
  var child = node.childNodes[offset];
  if (child && child.nodeType === 3) return logicalPosition(child, 0);
  if (child && isOurWrapper(child)) {
    var first = child;
    while (first && first.nodeType !== 3) first = first.firstChild;
    if (first) return logicalPosition(first, 0);
  }
  var el = isOurWrapper(node) ? logicalParent(node) : node;
  var path = pathOfElement(el);
  if (path === null) return null;
  var items = logicalChildren(el), count = items.length;
  if (child) {
    for (var k = 0; k < items.length; ++k) if (items[k].node === child) { count = k; break; }
  }
  return { path: path, offset: count };
}

// The chapter item a path names: {element} or {texts}; null when the path names nothing.
function itemAtPath(path) {
  var el = bookInner(), item = { node: el };
  var parts = String(path).split('/');
  for (var i = 0; i < parts.length; ++i) {
    if (parts[i] === '') continue;
    if (!item.node) return null;
    var index = parseInt(parts[i], 10);
    var kids = logicalChildren(item.node);
    if (!(index >= 0) || index >= kids.length) return null;
    item = kids[index];
  }
  return item;
}

// A stored position as a DOM position {node, offset}; `atEnd` prefers the end of a text piece to
// the start of the next one. Null when the path names nothing.
function resolvePosition(path, offset, atEnd) {
  var item = itemAtPath(path);
  if (!item) return null;
  offset = Math.max(0, Number(offset) || 0);
  if (item.texts) {
    var texts = item.texts;
    for (var i = 0; i < texts.length; ++i) {
      var len = texts[i].length, last = i === texts.length - 1;
      if (offset < len || (offset === len && (atEnd || last))) return { node: texts[i], offset: offset };
      offset -= len;
    }
    var end = texts[texts.length - 1];
    return { node: end, offset: end.length };
  }
  var kids = logicalChildren(item.node);
  if (offset >= kids.length) return { node: item.node, offset: item.node.childNodes.length };
  var at = kids[offset];
  if (at.texts) return { node: at.texts[0], offset: 0 };
  return { node: at.node.parentNode, offset: Array.prototype.indexOf.call(at.node.parentNode.childNodes, at.node) };
}

// The fraction of a text position, -1 when the path names no node.
function notePosPercent(path, offset) {
  var at = resolvePosition(path, offset, false);
  if (!at) return -1;
  var range = document.createRange();
  try {
    range.setStart(at.node, at.offset);
    range.collapse(true);
  } catch (e) {
    range.selectNode(at.node);
  }
  var rects = range.getClientRects();
  var rect = rects.length ? rects[0] : range.getBoundingClientRect();
  if (!rects.length && at.node.nodeType === 1 && at.offset < at.node.childNodes.length) {
    var child = at.node.childNodes[at.offset];
    if (child.nodeType === 1) rect = child.getBoundingClientRect();
  }
  return rectFraction(rect);
}

// The fraction of a note's highlight, -1 when the page shows none.
function anchorNotePercent(noteId) {
  var marks = noteMarks(String(noteId));
  return marks.length ? rectFraction(marks[0].getBoundingClientRect()) : -1;
}

// The fractions of many notes' highlights at once, in the order of the ids (-1: not shown).
function anchorNotePercents(ids) {
  var first = {};
  var marks = document.querySelectorAll('span[data-tarnel-note]');
  for (var i = 0; i < marks.length; ++i) {
    if (marks[i].tarnelMark !== 'note') continue;
    var id = marks[i].getAttribute('data-tarnel-note');
    if (!(id in first)) first[id] = marks[i];
  }
  var out = [];
  for (var k = 0; k < ids.length; ++k) {
    var mark = first[String(ids[k])];
    out.push(mark ? rectFraction(mark.getBoundingClientRect()) : -1);
  }
  return out;
}

// The caret position at a viewport point, or null.
function caretAt(x, y) {
  var range = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
  if (!range || !bookInner().contains(range.startContainer)) return null;
  return range;
}

function bookMarkOf(range, fraction) {
  var at = range ? logicalPosition(range.startContainer, range.startOffset) : null;
  if (!at) return '';
  return at.path + '|' + at.offset + '|' + Number(fraction).toFixed(6);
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
    if (m.tarnelMark !== 'search') continue;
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
  while (walker.nextNode()) if (!insideOurBox(walker.currentNode)) nodes.push(walker.currentNode);
  var count = 0;
  for (var i = 0; i < nodes.length; ++i) {
    var node = nodes[i];
    var at = node.data.toLowerCase().indexOf(needle);
    while (at >= 0) {
      var hit = node.splitText(at);
      var rest = hit.splitText(needle.length);
      var mark = document.createElement('span');
      mark.className = 'tarnel-search';
      mark.tarnelMark = 'search';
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
  marks = Array.prototype.filter.call(marks, function (m) { return m.tarnelMark === 'search'; });
  for (var i = 0; i < marks.length; ++i) {
    var r = marks[i].getBoundingClientRect();
    found.push({ _offset: { left: r.left + window.pageXOffset, top: r.top + window.pageYOffset,
                            width: r.width, height: r.height } });
  }
  return found;
}

// ---- Highlights ---------------------------------------------------------------------------------
// The view sends its notes as `highlightList` (entries {_id, _cssName, _startNode, _startOffset,
// _endNode, _endOffset, _title, _borderstyle, _backgroundstyle, _noteLinks, _onoff, _islink}); the
// page draws each as spans over the chapter's text, later entries over earlier ones, and the notes'
// comments in a box under the highlight while `_onoff` is set. Highlights made in the page go into
// the same list, which the view reads back.

function noteMarks(id) {
  var marks = document.querySelectorAll('span[data-tarnel-note]'), out = [];
  for (var i = 0; i < marks.length; ++i)
    if (marks[i].tarnelMark === 'note' && marks[i].getAttribute('data-tarnel-note') === id) out.push(marks[i]);
  return out;
}

function noteBox(id) {
  var boxes = document.querySelectorAll('div[data-tarnel-box]');
  for (var i = 0; i < boxes.length; ++i)
    if (boxes[i].tarnelMark === 'box' && boxes[i].getAttribute('data-tarnel-box') === id) return boxes[i];
  return null;
}

function textOf(value) { return typeof value === 'string' ? value : ''; }

// Removes every highlight span and comment box; the chapter's text is as it was loaded.
function clearHighlightMarks() {
  var boxes = document.querySelectorAll('div[data-tarnel-box]');
  for (var i = 0; i < boxes.length; ++i)
    if (boxes[i].tarnelMark === 'box') boxes[i].parentNode.removeChild(boxes[i]);
  var marks = document.querySelectorAll('span[data-tarnel-note]'), parents = [];
  for (var k = marks.length - 1; k >= 0; --k) {
    var m = marks[k];
    if (m.tarnelMark !== 'note') continue;
    var parent = m.parentNode;
    while (m.firstChild) parent.insertBefore(m.firstChild, m);
    parent.removeChild(m);
    parents.push(parent);
  }
  for (var p = 0; p < parents.length; ++p) parents[p].normalize();
}

// Wraps the text of one entry's range in spans; answers the spans (none when the range names
// nothing on this page).
function drawHighlight(entry) {
  var id = textOf(entry._id), css = textOf(entry._cssName);
  var s = resolvePosition(textOf(entry._startNode), entry._startOffset, false);
  var e = resolvePosition(textOf(entry._endNode), entry._endOffset, true);
  if (!id || !s || !e) return [];
  var range = document.createRange();
  try {
    range.setStart(s.node, s.offset);
    range.setEnd(e.node, e.offset);
  } catch (err) {
    return [];
  }
  if (range.collapsed) return [];
  var root = range.commonAncestorContainer;
  if (root.nodeType === 3) root = root.parentNode;
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null), texts = [];
  while (walker.nextNode()) {
    var t = walker.currentNode;
    if (range.intersectsNode(t) && !insideOurBox(t)) texts.push(t);
  }
  var spans = [], pieces = [];
  for (var i = 0; i < texts.length; ++i) {
    var piece = texts[i];
    var from = piece === s.node ? s.offset : 0, to = piece === e.node ? e.offset : piece.length;
    if (from >= to) continue;
    if (from > 0) piece = piece.splitText(from);
    if (to - from < piece.length) piece.splitText(to - from);
    var span = document.createElement('span');
    span.className = css;
    span.setAttribute('data-tarnel-note', id);
    span.tarnelMark = 'note';
    if (childCache) childCache.delete(logicalParent(piece));
    piece.parentNode.insertBefore(span, piece);
    span.appendChild(piece);
    spans.push(span);
    pieces.push(piece.data);
  }
  if (typeof entry._text !== 'string' && pieces.length) entry._text = pieces.join('');
  return spans;
}

// The comments of a note in a box after its last span.
function drawNoteBox(entry, after) {
  var links = Array.isArray(entry._noteLinks) ? entry._noteLinks : [];
  if (!links.length) return;
  var box = document.createElement('div');
  box.tarnelMark = 'box';
  box.setAttribute('data-tarnel-box', textOf(entry._id));
  box.className = ['tarnel-notebox', textOf(entry._borderstyle), textOf(entry._backgroundstyle)].join(' ');
  for (var i = 0; i < links.length; ++i) {
    var link = links[i] && typeof links[i] === 'object' ? links[i] : {};
    var item = document.createElement('div');
    item.className = 'tarnel-noteitem';
    item.setAttribute('data-tarnel-index', String(i));
    var type = textOf(link._type);
    if (textOf(link._author)) {
      var who = document.createElement('span');
      who.className = 'tarnel-noteauthor';
      who.textContent = textOf(link._author);
      item.appendChild(who);
    }
    var body = document.createElement('span');
    // Comment text and rich HTML arrive escaped and cleaned by the view.
    if (type === 'text') body.innerHTML = textOf(link._text);
    else if (type === 'html') body.innerHTML = textOf(link._html);
    else if (type === 'reference') body.innerHTML = textOf(link._htext) || textOf(link._notetext);
    else if (type === 'paint' && textOf(link._href)) {
      var img = document.createElement('img');
      img.setAttribute('src', textOf(link._href));
      body.appendChild(img);
    } else if (type === 'audio') {
      var icon = document.createElement('img');
      icon.className = 'tarnel-noteicon';
      icon.setAttribute('src', 'loudspeaker-symbol.png');
      body.appendChild(icon);
      var time = document.createElement('span');
      time.className = 'tarnel-audiotime';
      time.setAttribute('data-tarnel-audio', textOf(link._href));
      time.textContent = textOf(link._duration);
      body.appendChild(time);
    }
    item.appendChild(body);
    var del = document.createElement('img');
    del.className = 'tarnel-notedel';
    del.setAttribute('src', 'trash50@2x.png');
    del.setAttribute('alt', commentDeleteTitle);
    del.setAttribute('title', commentDeleteTitle);
    item.appendChild(del);
    box.appendChild(item);
  }
  after.parentNode.insertBefore(box, after.nextSibling);
}

// Draws the page's highlight list again; answers how many entries show.
function reloadAllHighlights() {
  clearHighlightMarks();
  if (!Array.isArray(highlightList)) return 0;
  var shown = 0, boxes = [];
  childCache = new Map();
  try {
    for (var i = 0; i < highlightList.length; ++i) {
      var entry = highlightList[i];
      if (!entry || typeof entry !== 'object') continue;
      var spans = drawHighlight(entry);
      if (!spans.length) continue;
      ++shown;
      if (entry._onoff === true) boxes.push([entry, spans[spans.length - 1]]);
    }
  } finally {
    childCache = null;
  }
  for (var k = 0; k < boxes.length; ++k) drawNoteBox(boxes[k][0], boxes[k][1]);
  if (focusItem && highlightList.indexOf(focusItem) < 0) focusItem = null;
  markFocus();
  return shown;
}

// ---- Focus ----------------------------------------------------------------------------------------
// The highlight the user last tapped or made. Its id and points are mirrored to the view.

function markFocus() {
  var old = document.querySelectorAll('span.tarnel-focus');
  for (var i = 0; i < old.length; ++i) old[i].classList.remove('tarnel-focus');
  if (focusItem) {
    var marks = noteMarks(textOf(focusItem._id));
    for (var k = 0; k < marks.length; ++k) marks[k].classList.add('tarnel-focus');
  }
  mirrorFocus();
}

function mirrorFocus() {
  if (!window.vellorance) return;
  vellorance.mirror('focusItem', focusItem ? { _id: textOf(focusItem._id), points: getFocusPoints() } : null);
}

// The start of the focused highlight and its end, in the content's coordinates: "x1,y1,x2,y2".
function getFocusPoints() {
  if (!focusItem) return '';
  var marks = noteMarks(textOf(focusItem._id));
  if (!marks.length) return '';
  var a = marks[0].getClientRects(), b = marks[marks.length - 1].getClientRects();
  var first = a.length ? a[0] : marks[0].getBoundingClientRect();
  var last = b.length ? b[b.length - 1] : marks[marks.length - 1].getBoundingClientRect();
  var x = window.pageXOffset, y = window.pageYOffset;
  return [first.left + x, first.top + y, last.right + x, last.bottom + y].join(',');
}

// The page's list as the view reads it back: per entry the keys of its range, style and text.
function highlightListForView() {
  if (!Array.isArray(highlightList)) return null;
  var keys = ['_id', '_cssName', '_startNode', '_startOffset', '_endNode', '_endOffset', '_text'];
  return JSON.stringify(highlightList.map(function (e) {
    if (!e || typeof e !== 'object') return e;
    var out = {};
    for (var i = 0; i < keys.length; ++i) if (keys[i] in e) out[keys[i]] = e[keys[i]];
    return out;
  }));
}

function entryById(id) {
  if (!Array.isArray(highlightList)) return null;
  for (var i = 0; i < highlightList.length; ++i)
    if (highlightList[i] && highlightList[i]._id === id) return highlightList[i];
  return null;
}

function setFocusNote(id) {
  focusItem = id ? entryById(String(id)) : null;
  markFocus();
  return focusItem ? focusItem._id : '';
}

// The note whose highlight lies at a point of the viewport, "" when none; it takes the focus.
function noteAtPos(x, y) {
  var el = document.elementFromPoint(Number(x), Number(y));
  for (; el && el !== document.body; el = el.parentNode) {
    if (el.tarnelMark === 'note') return setFocusNote(el.getAttribute('data-tarnel-note'));
  }
  return '';
}

// Restyles the focused highlight: its spans, its comment box, and its entry in the list.
function setFocusCss(css, border, background) {
  if (!focusItem) return;
  var id = textOf(focusItem._id);
  focusItem._cssName = String(css);
  focusItem._borderstyle = String(border);
  focusItem._backgroundstyle = String(background);
  var marks = noteMarks(id);
  for (var i = 0; i < marks.length; ++i) marks[i].className = String(css) + ' tarnel-focus';
  var box = noteBox(id);
  if (box) box.className = ['tarnel-notebox', String(border), String(background)].join(' ');
}

// The box of comment `index` under a note's highlight in the content's coordinates, "" when none.
function getNoteOffset(noteId, index) {
  var box = noteBox(String(noteId));
  var item = box ? box.querySelector('[data-tarnel-index="' + (Number(index) | 0) + '"]') : null;
  if (!item) return '';
  var r = item.getBoundingClientRect();
  return { left: r.left + window.pageXOffset, top: r.top + window.pageYOffset, width: r.width, height: r.height };
}

// The address of the picture at a point of the viewport as the page names it, "" when none.
function MyAppGetHTMLElementsAtPoint_IMG(x, y) {
  var el = document.elementFromPoint(Number(x), Number(y));
  if (!el || el.tagName !== 'IMG' || insideOurBox(el)) return '';
  return el.getAttribute('src') || '';
}

// The playback state of a comment's audio, shown beside its audio comments.
function setPlayInfo(text) {
  curr_playinfo = String(text).parseJSONX();
  var times = document.querySelectorAll('span[data-tarnel-audio]');
  for (var i = 0; i < times.length; ++i) {
    var on = curr_playinfo && curr_playinfo._currentAudio === times[i].getAttribute('data-tarnel-audio');
    times[i].classList.toggle('tarnel-playing', !!on);
    if (on && typeof curr_playinfo._progress === 'string') times[i].textContent = curr_playinfo._progress;
  }
}

document.addEventListener('click', function (e) {
  if (e.button !== 0) return;
  if (commentClicked(e.target)) return;
  // A click on a highlight gives it the focus, and the view opens its note menu.
  if (noteAtPos(e.clientX, e.clientY)) postEvent('/events/highlightFocusChanged');
});
