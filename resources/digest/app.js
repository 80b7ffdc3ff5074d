// The note page's plumbing: decoding what the view hands over, sending taps back as action links,
// and mirroring where the note's parts lie so the view can read them without asking the page.
(function () {
  'use strict';

  // Base64 of UTF-8 bytes to text.
  window.Base64 = {
    decode: function (text) {
      var binary = atob(String(text));
      var bytes = new Uint8Array(binary.length);
      for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
      return new TextDecoder('utf-8').decode(bytes);
    }
  };

  String.prototype.parseJSONX = function () { return JSON.parse(String(this)); };

  // A tap goes back as a click on an action link of the view's action host; the view decides.
  // Every part is percent-encoded, so no id can add a path segment of its own.
  window.sendAction = function (action, args) {
    var path = 'corvane://corvane/events/' + action + '/';
    (args || []).forEach(function (a) { path += encodeURIComponent(String(a)) + '/'; });
    followLink(path);
  };
  window.followLink = function (href) {
    var a = document.createElement('a');
    a.href = href;
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
  };

  function box(el) {
    if (!el) return null;
    var r = el.getBoundingClientRect();
    return { left: r.left + window.pageXOffset, top: r.top + window.pageYOffset, width: r.width, height: r.height };
  }

  // {noteid: {title, highlight, items: [...]}} in page coordinates, posted on every layout,
  // scroll and load.
  window.postRects = function () {
    if (!window.vellorance) return;
    var rects = {};
    $('div.tarnel-note').each(function () {
      var note = this;
      var items = [];
      $(note).find('div.tarnel-item').each(function () { items.push(box(this)); });
      rects[note.noteId] = {
        title: box($(note).children('div.tarnel-notetitle')[0]),
        highlight: box($(note).children('div.tarnel-highlight')[0]),
        items: items
      };
    });
    vellorance.mirror('digestRects', rects);
  };

  // A script error is caught here and shown, never left to stop the page.
  window.reportError = function (e) {
    var message = e && e.message ? e.message : String(e);
    if (window.vellorance) vellorance.mirror('digestError', message);
    if (window.console) console.error(message);
  };

  var pending = false;
  window.schedulePostRects = function () {
    if (pending) return;
    pending = true;
    requestAnimationFrame(function () { pending = false; postRects(); });
  };
  window.addEventListener('scroll', schedulePostRects, { passive: true });
  window.addEventListener('resize', schedulePostRects);
  window.addEventListener('load', schedulePostRects);
  document.addEventListener('load', schedulePostRects, true); // pictures as they arrive
})();
