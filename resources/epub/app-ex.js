// The page's settings and the view's compound steps, each one function the view calls with JSON
// arguments (no script text is ever put together from values).
'use strict';

var allReadOnly = false;
var panHighlight = false;
var defaultCss = 'tarnel-annotation0';
var dragHighlightEnable = true;
var lockHighlightChangedEvent = false;
var verticalMargin = null; // null: the template's margin
var highlightList = [];
var focusItem = null;
var curr_playinfo = null;
var commentDeleteTitle = '';

function setAllReadOnly(on) { allReadOnly = !!on; }
function setPanHighlight(on) { panHighlight = !!on; }
function setDefaultCss(css) { defaultCss = String(css); }
function setDragHighlightEnable(on) { dragHighlightEnable = !!on; }
// The tooltip of a comment's trash icon, in the user's language.
function setCommentDeleteTitle(text) { commentDeleteTitle = String(text); }

// The end of a load: the settings, then the layout; answers the number of screen pages and the
// laid-out size as JSON [count, width, height].
function loadSettle(css, dragEnable) {
  setDefaultCss(css);
  if (!dragEnable) setDragHighlightEnable(false);
  paginate();
  return [Number(pageCount()), document.documentElement.scrollWidth, document.documentElement.scrollHeight];
}

// A new size of the view: the viewport, the margins, the layout and the highlights again; answers
// as loadSettle does.
function relayout(viewport, vMargin, sideMargin) {
  var mvp = document.getElementById('corvane_viewport');
  if (mvp) mvp.setAttribute('content', String(viewport) + ',user-scalable=no,initial-scale=1.0');
  verticalMargin = Number(vMargin);
  var inner = document.getElementById('tarnel-bookinner');
  if (inner) {
    inner.style.marginLeft = Number(sideMargin) + 'px';
    inner.style.marginRight = Number(sideMargin) + 'px';
  }
  paginate();
  lockHighlightChangedEvent = true;
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
  return [Number(pageCount()), document.documentElement.scrollWidth, document.documentElement.scrollHeight];
}

// Replaces the page's highlight list (Base64 of its JSON text) and draws it, reporting nothing.
function loadHighlightList(base64) {
  lockHighlightChangedEvent = true;
  focusItem = null;
  var tmp = Base64.decode(base64);
  highlightList = JSON.parse(tmp);
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
}

// The search marks cleared and the highlights drawn again.
function clearSearchAndRedraw() {
  highlightSearchResults();
  lockHighlightChangedEvent = true;
  reloadAllHighlights();
  lockHighlightChangedEvent = false;
}

function removeSelection() { window.getSelection().removeAllRanges(); }

function clearPage() {
  document.body.innerHTML = '';
}
