#pragma once
// Reads the subset of RTF that rich comments use into a QTextDocument: fonts, sizes, bold, italic,
// underline, strike-through, text and background colours, paragraphs with alignment, line breaks,
// tabs, \uN escapes and \'hh bytes in the declared code page. Pictures, objects, headers and other
// destinations are skipped.
//
// Input comes from notes, packages and sync peers, so it is untrusted: any byte sequence reads
// without crashing, in time linear in its length, with group nesting and parameters bounded.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace rtf {

class RtfReader
{
public:
    // Replaces the content of doc with the RTF in data. Answers false, leaving doc empty and
    // setting error when given, when data is not RTF (it must start with "{\rtf").
    static bool read(const QByteArray &data, QTextDocument *doc, QString *error = nullptr);

    static constexpr int kMaxDepth = 256;
};

} // namespace rtf
