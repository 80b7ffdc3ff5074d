#pragma once
// A text document that loads nothing its content points at: outside HTML read into it reaches no
// file and no network (pictures and style sheets stay unloaded).
// Thread contract: as QTextDocument.
#include <QTextDocument>

class InertTextDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};
