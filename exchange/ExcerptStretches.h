#pragma once
// An excerpt text as the exports write it: with "**" emphasis (HighlightText), the trimmed text in
// stretches, each emphasised or not, in text order; without, one plain stretch of the text with
// its markup removed.
// Thread contract: reentrant.
#include <QList>
#include <QString>

struct ExcerptStretch
{
    QString text;
    bool emphasised = false;
};

class ExcerptStretches
{
public:
    static QList<ExcerptStretch> of(const QString &highlightText);
};
