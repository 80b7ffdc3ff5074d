#include "exchange/WordExportOperation.h"

#include "base/CallTrace.h"

WordExportOperation::WordExportOperation(const QString &topicid, const QVariantMap &config)
    : m_topicid(topicid)
    , m_config(config)
{
}

void WordExportOperation::main()
{
    CallTrace::record(
        QStringLiteral("WordExportOperation::main"), { { QStringLiteral("topicid"), m_topicid } });
}
