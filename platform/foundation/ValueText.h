#pragma once
// The deterministic one-line text form of archived values. Record hash texts are the MD5 of its
// UTF-8 bytes, compared between devices, so this form never changes:
//
//   null        null
//   bool        true / false
//   integer     decimal, e.g. -42
//   double      integral values within +-2^53 as integers ("1"), others in the shortest text that
//               reads back exactly ("0.1", "1e+300"); "nan", "inf", "-inf"; -0 as "0"
//   string      "..." with \" \\ \n \r \t escaped and other code points below 0x20 as \u00XX
//   data        <hex> in lower case, groups of 4 bytes separated by one blank: <00112233 4455>
//   date        2024-01-02T03:04:05.678Z (UTC, milliseconds always)
//   image       image<hex of the PNG bytes, grouped as data>
//   point       point{x, y}      size  size{w, h}      rect  rect{{x, y}, {w, h}}  (numbers as double)
//   array       (a, b, c)        empty ()
//   dictionary  {"k" = v; "l" = w;} keys ascending by UTF-16 code units; empty {}
//   other       <unsupported:TypeName>, and *ok is set false
//
// Thread contract: stateless; any thread.
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace fnd {

class ValueText
{
public:
    static QString text(const QVariant &value, bool *ok = nullptr);
    // The data form alone; also the form of a digest in a record hash text.
    static QString dataText(const QByteArray &bytes);
    static QString doubleText(double value);
    static QString dateText(const QDateTime &date);
};

} // namespace fnd
