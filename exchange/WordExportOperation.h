#pragma once
// The Word document export of a notebook (".docx"), offered in a save panel.
// A stand-in until the export is built: made with a notebook and no configuration like the real
// one, it records what it was asked to export (CallTrace) when it runs, and writes nothing.
// Thread contract: made on the main thread; run on one queue thread.
#include "platform/foundation/Operation.h"

#include <QString>
#include <QVariantMap>

class WordExportOperation : public fnd::Operation
{
public:
    WordExportOperation(const QString &topicid, const QVariantMap &config);

    const QString &topicid() const { return m_topicid; }

protected:
    void main() override;

private:
    QString m_topicid;
    QVariantMap m_config;
};
