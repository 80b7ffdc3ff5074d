// The note page's drawing: the view hands over the notes (AppendNotes) and its settings through
// these functions; taps on the parts go back as actions (app.js). Only text the view escaped or
// cleaned becomes markup; every other value is set as text or as an attribute.
var notitle = '';
var allReadOnly = false;
var buttonLst = [];
var iphoneVersion = false;
var noteBorderColor = '#cccccc';
var curr_playinfo = null;

function setNotitle(text) { notitle = String(text); $('div.tarnel-placeholder').text(notitle); }
function setAllReadOnly(on) { allReadOnly = !!on; $('body').toggleClass('tarnel-readonly', allReadOnly); }
function setButtonLst(list) { buttonLst = list || []; }
function setNoteBorderColor(color) { noteBorderColor = String(color); $('div.tarnel-item').css('border-color', noteBorderColor); }
function setCurrPlayinfo(info) { curr_playinfo = info; showPlayInfo(); }

// digestDrawn: how many comment items the page shows, posted once they are drawn.
function InitNotes() { $('#digest').empty(); postRects(); if (window.vellorance) vellorance.mirror('digestDrawn', 0); }

function appendNoteList(base64, borderColor) {
  try {
    var lst = JSON.parse(Base64.decode(base64));
    noteBorderColor = String(borderColor);
    AppendNotes(lst);
  } catch (e) { reportError(e); }
}

function el(tag, cls) { var e = document.createElement(tag); if (cls) e.className = cls; return e; }

function itemView(note, link, index) {
  var item = el('div', 'tarnel-item');
  item.style.borderColor = noteBorderColor;
  item.draggable = !allReadOnly;
  item.itemIndex = index;
  if (link._author) { var a = el('span', 'tarnel-author'); a.textContent = link._author; item.appendChild(a); }
  var type = link._type;
  if (type === 'text') {
    var t = el('div', 'tarnel-textnote'); t.innerHTML = link._text || ''; item.appendChild(t);
  } else if (type === 'html') {
    var h = el('div', 'tarnel-htmlnote tarnel-textnote'); h.id = link._hash || ''; h.innerHTML = link._html || ''; item.appendChild(h);
  } else if (type === 'paint') {
    var img = el('img', 'tarnel-paint'); img.src = link._href || '';
    if (link._size) { img.style.width = (link._size._width | 0) / 2 + 'px'; img.style.height = 'auto'; }
    item.appendChild(img);
  } else if (type === 'audio') {
    var box = el('div', 'tarnel-audionote');
    box.audioHash = link._href || '';
    var icon = el('img'); icon.src = 'loudspeaker-symbol.png';
    var time = el('span', 'tarnel-audiotime'); time.textContent = link._duration || '00:00';
    box.appendChild(icon); box.appendChild(time); item.appendChild(box);
  } else if (type === 'reference') {
    var r = el('div', 'tarnel-reference' + (link._hstyle ? ' ' + link._hstyle : ''));
    if (link._notetext) { var nt = el('div'); nt.innerHTML = link._notetext; r.appendChild(nt); }
    if (link._hpic) { var p = el('img'); p.src = link._hpic; r.appendChild(p); }
    else if (link._html) { var rh = el('div'); rh.innerHTML = link._html; r.appendChild(rh); }
    else if (link._htext) { var ht = el('div'); ht.innerHTML = link._htext; r.appendChild(ht); }
    if (link._booktitle) { var b = el('div', 'tarnel-booktitle'); b.textContent = link._booktitle; r.appendChild(b); }
    item.appendChild(r);
  }
  var del = el('img', 'tarnel-delete'); del.src = 'trash50@2x.png'; item.appendChild(del);
  return item;
}

function styleBar(note) {
  var bar = el('div', 'tarnel-stylebar');
  var colors = ['#f7d74a', '#9ad96b', '#6bb3f0', '#f08a8a', '#c79bf0', '#f0b36b', '#8a8a8a', '#6be0d3'];
  colors.forEach(function (c, i) {
    var s = el('span', 'tarnel-swatch'); s.style.background = c; s.styleAction = ['changeNoteStyle', 'c' + i.toString(16)];
    bar.appendChild(s);
  });
  ['0', '1', '2', '3'].forEach(function (f) {
    var s = el('span', 'tarnel-fill'); s.textContent = f; s.styleAction = ['changeFillStyle', 'f' + f];
    bar.appendChild(s);
  });
  return bar;
}

function AppendNotes(lst) {
  var digest = document.getElementById('digest');
  (lst || []).forEach(function (n) {
    var note = el('div', 'tarnel-note');
    note.noteId = String(n._id);
    var title = el('div', 'tarnel-notetitle tarnel-notetitle-margin');
    if (n._title) title.textContent = n._title;
    else { title.className += ' tarnel-placeholder'; title.textContent = notitle; }
    note.appendChild(title);
    var hl = el('div', 'tarnel-highlight' + (n._style ? ' ' + n._style : '') + (n._fillstyle ? ' ' + n._fillstyle : ''));
    if (n._pic) {
      var img = el('img'); img.src = n._pic;
      if (n._picsize) img.style.width = (n._picsize._width | 0) / 2 + 'px';
      hl.appendChild(img);
    } else {
      hl.innerHTML = n._text || '';
    }
    note.appendChild(hl);
    var comments = el('div', 'tarnel-comments');
    (n._noteLinks || []).forEach(function (link, i) { comments.appendChild(itemView(note, link, i)); });
    note.appendChild(comments);
    var map = el('div', 'tarnel-mindmap'); note.appendChild(map);
    note.appendChild(styleBar(note));
    digest.appendChild(note);
  });
  showPlayInfo();
  postRects();
  requestAnimationFrame(function () { postRects(); vellorance.mirror('digestDrawn', $('div.tarnel-item').length); });
}

function noteElement(noteid) {
  var found = null;
  $('div.tarnel-note').each(function () { if (this.noteId === String(noteid)) found = this; });
  return found;
}

function setMindMap(noteid, fileName) {
  var note = noteElement(noteid);
  if (!note) return;
  var map = $(note).children('div.tarnel-mindmap').empty()[0];
  var img = el('img'); img.src = String(fileName) + '?' + Date.now(); img.style.width = '100%';
  map.appendChild(img);
  schedulePostRects();
}

// Only the view calls this, with a picture of its own resource folder.
function setInnerHtml(id, html) {
  var target = document.getElementById(String(id));
  if (target) target.innerHTML = String(html);
  schedulePostRects();
}

function showPlayInfo() {
  var info = curr_playinfo;
  $('div.tarnel-audionote').each(function () {
    var playing = info && info._currentPlay && info._currentPlay === this.audioHash;
    var current = info && info._currentAudio === this.audioHash;
    $(this).children('img').attr('src', playing ? 'loudspeaker-symbol-active.gif' : 'loudspeaker-symbol.png');
    if (current && info._progress) $(this).children('span.tarnel-audiotime').text(info._progress);
  });
}

$(document).on('click', function (e) {
  var t = e.target;
  if ($(t).closest('a[href]').length) return; // links of the content go their own way
  var note = $(t).closest('div.tarnel-note')[0];
  var id = note ? note.noteId : '';
  var hot = $(t).closest('span.hotlink')[0];
  if (hot) {
    var href = hot.getAttribute('data-href') || '';
    if (href.charAt(0) === '#') followLink('#' + encodeURIComponent(href.substring(1)));
    else if (/^https?:\/\//i.test(href)) followLink(href);
    return;
  }
  if (t.styleAction) { sendAction(t.styleAction[0], [id, t.styleAction[1]]); return; }
  var item = $(t).closest('div.tarnel-item')[0];
  if (item) {
    if ($(t).hasClass('tarnel-delete')) { sendAction('delNote', [id, item.itemIndex]); return; }
    var audio = $(t).closest('div.tarnel-audionote')[0];
    if (audio) { sendAction('playStopAudio', [id, audio.audioHash]); return; }
    sendAction('tapNote', [id, item.itemIndex]);
    return;
  }
  if ($(t).closest('div.tarnel-notetitle').length) { sendAction('tapNoteTitle', [id]); return; }
  if ($(t).closest('div.tarnel-highlight').length) { sendAction('tapNoteHighlight', [id]); return; }
  if ($(t).closest('div.tarnel-mindmap').length) { sendAction('tapNoteMap', []); return; }
  sendAction('bodyTap', [e.pageX | 0]);
});

// Reordering comments by dragging one onto another.
var dragFrom = -1;
$(document).on('dragstart', 'div.tarnel-item', function (e) { dragFrom = this.itemIndex; e.originalEvent.dataTransfer.setData('text/plain', ''); });
$(document).on('dragover', 'div.tarnel-item', function (e) { e.preventDefault(); $(this).addClass('tarnel-dragover'); });
$(document).on('dragleave', 'div.tarnel-item', function () { $(this).removeClass('tarnel-dragover'); });
$(document).on('drop', 'div.tarnel-item', function (e) {
  e.preventDefault();
  $(this).removeClass('tarnel-dragover');
  var note = $(this).closest('div.tarnel-note')[0];
  if (dragFrom >= 0 && note && dragFrom !== this.itemIndex) sendAction('reorderNote', [note.noteId, dragFrom, this.itemIndex]);
  dragFrom = -1;
});
