/*
 * Cuts an excerpt into consecutive stretches by walking its emphasis runs with a cursor, so that
 * the joined stretches give back the stripped text.
 */
#include "exchange/ExcerptStretches.h"

#include "base/HighlightText.h"

QList<ExcerptStretch> ExcerptStretches::of(const QString &highlightText)
{
    QList<ExcerptStretch> out;
    const HighlightText::Stripped stripped = HighlightText::emphasisRuns(highlightText);
    if (stripped.runs.isEmpty()) {
        out.append({ HighlightText::highlight_text_plain(highlightText), false });
        return out;
    }
    // End of the text already emitted. For "a bold c" with run (2, 4), the stretches are "a ",
    // "bold" and " c".
    qsizetype at = 0;
    for (const auto &[start, length] : stripped.runs) {
        if (start > at)
            out.append({ stripped.text.mid(at, start - at), false });
        out.append({ stripped.text.mid(start, length), true });
        at = start + length;
    }
    if (at < stripped.text.size())
        out.append({ stripped.text.mid(at), false });
    return out;
}
