#pragma once
// The script text of a call into a page: `function(args...)` with every argument written as a
// JSON literal, so no argument can end the call, open a string or add a statement. The function
// is a dotted name of identifiers; anything else makes no script (empty text).
//
// The script answers a string: a string result as it is, undefined and null as "", anything else
// as its JSON text. Lone surrogates in arguments reach the page as U+FFFD.
// Thread contract: pure; any thread.
#include <QJsonArray>
#include <QString>

namespace ui {

class WebScriptCall
{
public:
    static bool isFunctionName(const QString &function);
    // A JSON literal safe in any script position ("<", U+2028 and U+2029 escaped).
    static QString literal(const QJsonValue &value);
    static QString script(const QString &function, const QJsonArray &args);
    // As script(), then tells the mirror that setter `sequence` has run.
    static QString setterScript(const QString &function, const QJsonArray &args, quint64 sequence);
};

} // namespace ui
