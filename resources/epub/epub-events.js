// What the book page tells the view: every event is a path beginning with "/events/", sent as the
// page's "event" message (the view routes it by its table), and the values the view reads without
// asking: the highlight being dragged out (`highlightingRects`) and the selection.
'use strict';

// The rectangles of the highlight being dragged out, in the viewport's coordinates, in page order.
var highlightingRects = [];

function postEvent(path) {
  if (window.vellorance) vellorance.post('event', String(path));
}

// The page's old way of reporting: kept as the name the view's scripts use.
function changeLocation(path) { postEvent(path); }

function mirrorHighlightingRects() {
  if (window.vellorance) vellorance.mirror('highlightingRects', highlightingRects);
}

// Shows (true) or hides the comments under every highlight, reporting nothing.
function refreshAllToggle(on) {
  if (!Array.isArray(highlightList)) return;
  for (var i = 0; i < highlightList.length; ++i)
    if (highlightList[i] && typeof highlightList[i] === 'object') highlightList[i]._onoff = !!on;
  lockHighlightChangedEvent = true;
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
}

// The comments of one highlight as the view has them now, drawn again without a report.
function setNoteLinks(id, links) {
  var entry = entryById(String(id));
  if (!entry) return;
  entry._noteLinks = Array.isArray(links) ? links : [];
  lockHighlightChangedEvent = true;
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
}

// A click inside a highlight's comment box: the trash icon deletes the comment, an audio comment
// plays or stops, any other comment is tapped. Answers whether the click was on a comment.
function commentClicked(target) {
  var item = null, box = null;
  for (var n = target; n && n !== document.body; n = n.parentNode) {
    if (!item && n.nodeType === 1 && n.classList && n.classList.contains('tarnel-noteitem')) item = n;
    if (isOurBox(n)) { box = n; break; }
  }
  if (!item || !box) return false;
  var id = box.getAttribute('data-tarnel-box'), index = Number(item.getAttribute('data-tarnel-index')) | 0;
  setFocusNote(id);
  var entry = entryById(id), links = entry && Array.isArray(entry._noteLinks) ? entry._noteLinks : [];
  var link = links[index] && typeof links[index] === 'object' ? links[index] : {};
  if (target.classList && target.classList.contains('tarnel-notedel'))
    postEvent('/events/delNote/' + id + '/' + index);
  else if (textOf(link._type) === 'audio')
    postEvent('/events/playStopAudio/' + id + '/' + textOf(link._href));
  else
    postEvent('/events/tapNote/' + id + '/' + index);
  return true;
}

// ---- Foot notes -----------------------------------------------------------------------------------
// The chapter's links as the note line shows them: {_href as the book wrote it, _offset in the
// content's coordinates, _text, _xpath: the link element's chapter path}.
function getFootnotes() {
  var links = bookInner().querySelectorAll('a[href]'), out = [];
  var x = window.pageXOffset, y = window.pageYOffset;
  for (var i = 0; i < links.length; ++i) {
    var a = links[i];
    if (insideOurBox(a)) continue;
    var path = pathOfElement(a);
    if (path === null) continue;
    var r = a.getBoundingClientRect();
    out.push({ _href: a.getAttribute('href'), _offset: { left: r.left + x, top: r.top + y, width: r.width, height: r.height },
      _text: a.textContent, _xpath: path });
  }
  return JSON.stringify(out);
}

// ---- Note line --------------------------------------------------------------------------------------
// Where highlights lie: [{_id, _pts: "x1,y1,x2,y2"}], the start of the first line and the end of
// the last in the content's coordinates, for every highlight drawn and for every point note asked
// (`query`: [{_id, _startNode, _startOffset, _endNode, _endOffset}], one character each).
function pointsOfRects(first, last) {
  var x = window.pageXOffset, y = window.pageYOffset;
  return [first.left + x, first.top + y, last.right + x, last.bottom + y].join(',');
}

function getHighlightsPoints(query) {
  var out = [], firsts = {}, lasts = {}, order = [];
  var marks = document.querySelectorAll('span[data-tarnel-note]');
  for (var i = 0; i < marks.length; ++i) {
    if (marks[i].tarnelMark !== 'note') continue;
    var id = marks[i].getAttribute('data-tarnel-note');
    if (!(id in firsts)) { firsts[id] = marks[i]; order.push(id); }
    lasts[id] = marks[i];
  }
  for (var k = 0; k < order.length; ++k) {
    var a = firsts[order[k]].getClientRects(), b = lasts[order[k]].getClientRects();
    if (!a.length || !b.length) continue;
    out.push({ _id: order[k], _pts: pointsOfRects(a[0], b[b.length - 1]) });
  }
  var asked = Array.isArray(query) ? query : [];
  for (var q = 0; q < asked.length; ++q) {
    var item = asked[q] && typeof asked[q] === 'object' ? asked[q] : {};
    var s = resolvePosition(textOf(item._startNode), item._startOffset, false);
    var e = resolvePosition(textOf(item._endNode), item._endOffset, true);
    if (!s || !e) continue;
    var range = document.createRange();
    try {
      range.setStart(s.node, s.offset);
      range.setEnd(e.node, e.offset);
    } catch (err) {
      continue;
    }
    var rects = range.getClientRects();
    if (!rects.length) continue;
    out.push({ _id: textOf(item._id), _pts: pointsOfRects(rects[0], rects[rects.length - 1]) });
  }
  return JSON.stringify(out);
}

// ---- The focused highlight's comments, as the popover editor changes them ------------------------------
function focusId(id) { return setFocusNote(id); }

function focusedNoteLinks() {
  if (!focusItem) return null;
  if (!Array.isArray(focusItem._noteLinks)) focusItem._noteLinks = [];
  return focusItem._noteLinks;
}

function focusedNoteLinkText(index) {
  var links = focusedNoteLinks(), link = links ? links[Number(index) | 0] : null;
  return link && typeof link === 'object' ? textOf(link._text) : '';
}

function setFocusedNoteLink(index, values) {
  var links = focusedNoteLinks();
  if (!links) return;
  index = Number(index) | 0;
  if (index < 0 || index > links.length) return;
  var link = links[index] && typeof links[index] === 'object' ? links[index] : {};
  for (var k in values) link[k] = values[k];
  links[index] = link;
  lockHighlightChangedEvent = true;
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
}

// The comment's text as markup the view escaped.
function setHighlightNote(html, index) { setFocusedNoteLink(index, { _type: 'text', _text: String(html) }); }
function setHighlightImage(name, index) { setFocusedNoteLink(index, { _type: 'paint', _href: String(name) }); }
function setHighlightAudio(hash, index, duration) {
  setFocusedNoteLink(index, { _type: 'audio', _href: String(hash), _duration: String(duration) });
}

// In the paged layout a click in the outer fifth of the page at either side turns a screen page:
// a second click there soon after is another turn, not a double click selecting a word of the
// page just turned to.
var turningShare = 0.2;
document.addEventListener('mousedown', function (e) {
  if (e.button !== 0 || e.detail < 2 || !isPaged()) return;
  var margin = window.innerWidth * turningShare;
  if (e.clientX < margin || e.clientX > window.innerWidth - margin) e.preventDefault();
}, true);

// ---- The selection and the highlights made from it ------------------------------------------------------
// The selection as the view reads it without asking: {collapsed, text, rect: its bounding box in
// the viewport, corners: "x0,y0,x1,y1" (the first line's top left and the last line's bottom
// right in the content's coordinates) or null, rangeId: the highlight it lies in or ""}.
function currRangeId() {
  var s = window.getSelection();
  if (!s || !s.rangeCount) return '';
  for (var n = s.getRangeAt(0).commonAncestorContainer; n && n !== document.body; n = n.parentNode)
    if (n.nodeType === 1 && n.tarnelMark === 'note') return n.getAttribute('data-tarnel-note') || '';
  return '';
}

function selectionCorners(range) {
  var rects = range.getClientRects();
  if (range.collapsed || !rects.length) return null;
  var a = rects[0], b = rects[rects.length - 1];
  return pointsOfRects(a, b);
}

// The extent of the selection now ("x0,y0,x1,y1" in the content's coordinates), or null.
function currentSelectionCorners() {
  var s = window.getSelection();
  return s && s.rangeCount ? selectionCorners(s.getRangeAt(0)) : null;
}

function mirrorSelection() {
  if (!window.vellorance) return;
  var s = window.getSelection(), state = { collapsed: true, text: '', rect: null, corners: null, rangeId: '' };
  if (s && s.rangeCount) {
    var range = s.getRangeAt(0), r = range.getBoundingClientRect();
    state.collapsed = range.collapsed;
    state.text = range.toString();
    state.rect = { left: r.left, top: r.top, width: r.width, height: r.height };
    state.corners = selectionCorners(range);
    state.rangeId = currRangeId();
  }
  vellorance.mirror('selection', state);
}
document.addEventListener('selectionchange', mirrorSelection);

// A new highlight over `range`, focused, reported as added; false when the range names no text of
// the chapter.
function highlightRange(range, css, id) {
  var s = logicalPosition(range.startContainer, range.startOffset);
  var e = logicalPosition(range.endContainer, range.endOffset);
  if (!s || !e || range.collapsed) return false;
  var entry = { _id: String(id), _cssName: String(css), _startNode: s.path, _startOffset: s.offset,
    _endNode: e.path, _endOffset: e.offset, _onoff: false, _noteLinks: [], _title: '' };
  if (!Array.isArray(highlightList)) highlightList = [];
  highlightList.push(entry);
  window.getSelection().removeAllRanges();
  lockHighlightChangedEvent = true;
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
  focusItem = entry;
  markFocus();
  postEvent('/events/highlightAdded/' + entry._id);
  return true;
}

function highlightSelection(css, id) {
  var s = window.getSelection();
  if (!s || !s.rangeCount) return false;
  return highlightRange(s.getRangeAt(0), css, id);
}

// The text between two points of the viewport as a highlight (the rectangle selection).
function multiSelect(x0, y0, x1, y1, css, id) {
  var a = caretAt(Number(x0), Number(y0)), b = caretAt(Number(x1), Number(y1));
  if (!a || !b) return false;
  var range = document.createRange();
  range.setStart(a.startContainer, a.startOffset);
  range.setEnd(b.startContainer, b.startOffset);
  if (range.collapsed) {
    range.setStart(b.startContainer, b.startOffset);
    range.setEnd(a.startContainer, a.startOffset);
  }
  return highlightRange(range, css, id);
}

function closeMultiSelect() { window.getSelection().removeAllRanges(); }

function dropFocus() { focusItem = null; mirrorFocus(); }
function setFocus(id) { return setFocusNote(id); }
function clearFocus() { setFocusNote(null); }

// Removes the focused highlight from the list and reports it deleted.
function deleteFocus() {
  if (!focusItem || !Array.isArray(highlightList)) return;
  var id = textOf(focusItem._id);
  highlightList = highlightList.filter(function (e) { return e !== focusItem; });
  focusItem = null;
  lockHighlightChangedEvent = true;
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
  postEvent('/events/highlightDeleted/' + id);
}

function deleteFocusSoon() { window.setTimeout(deleteFocus, 10); }
