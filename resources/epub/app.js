// Shared helpers of the book page: JSON text of lists and values, JSON reading that forgives
// nothing but answers null, and Base64 text to a string.
'use strict';

Object.defineProperty(Array.prototype, 'toJSONString', {
  value: function () { return JSON.stringify(this); },
  enumerable: false
});

Object.defineProperty(String.prototype, 'parseJSONX', {
  value: function () {
    try { return JSON.parse(String(this)); } catch (e) { return null; }
  },
  enumerable: false
});

var Base64 = {
  // UTF-8 bytes written as Base64, read back as a string.
  decode: function (text) {
    var bytes = atob(String(text));
    var codes = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; ++i) codes[i] = bytes.charCodeAt(i);
    return new TextDecoder('utf-8').decode(codes);
  }
};
