#pragma once
// The MindManager map export of a notebook (".mmap"), offered in a save panel.
// A stand-in until the export is built: made with a notebook and no configuration like the real
// one, it records what it was asked to export (CallTrace) when it runs, and writes nothing.
// Thread contract: made on the main thread; run on one queue thread.
#include "platform/foundation/Operation.h"

#include <QString>
#include <QVariantMap>

class MindMapExportOperation : public fnd::Operation
{
public:
    MindMapExportOperation(const QString &topicid, const QVariantMap &config);

    const QString &topicid() const { return m_topicid; }
    // Whether links between notes become links of the map (off unless set).
    bool exportLinks() const { return m_exportLinks; }
    void setExportLinks(bool exportLinks) { m_exportLinks = exportLinks; }

protected:
    void main() override;

private:
    QString m_topicid;
    QVariantMap m_config;
    bool m_exportLinks = false;
};
