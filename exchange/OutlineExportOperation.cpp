#include "exchange/OutlineExportOperation.h"

#include "base/CallTrace.h"

OutlineExportOperation::OutlineExportOperation(const QString &topicid, const QVariantMap &config)
    : m_topicid(topicid)
    , m_config(config)
{
}

void OutlineExportOperation::main()
{
    CallTrace::record(
        QStringLiteral("OutlineExportOperation::main"), { { QStringLiteral("topicid"), m_topicid } });
}
