#pragma once
// Fills the exports' templates and checks what from note data may name a file in them.
// A template takes its values at its "%@" marks, in order, in one pass: a value is never read for
// marks itself, so a value holding "%@" stays as it is. Values are our own numbers, checked media
// keys and escaped text.
// Thread contract: reentrant, no state.
#include <QString>
#include <QStringList>

class ExportTemplate
{
public:
    // `format` with its marks replaced by `values` in order; marks beyond the values stay empty.
    static QString fill(const QString &format, const QStringList &values);
    // A media key that may name a file: exactly 32 lower-case hex digits.
    static bool isMediaKey(const QString &key);
};
