#include "exchange/MindMapExportOperation.h"

#include "base/CallTrace.h"

MindMapExportOperation::MindMapExportOperation(const QString &topicid, const QVariantMap &config)
    : m_topicid(topicid)
    , m_config(config)
{
}

void MindMapExportOperation::main()
{
    CallTrace::record(QStringLiteral("MindMapExportOperation::main"),
        { { QStringLiteral("topicid"), m_topicid }, { QStringLiteral("exportLinks"), m_exportLinks } });
}
