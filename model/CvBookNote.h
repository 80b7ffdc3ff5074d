#pragma once
// One note (entity BookNote). Keys plus the transient user data, which lives with this object
// only (never stored) and holds run-time values such as "selLst" and "texSelMode".
#include "model/CvRecord.h"

class CvBookNote : public CvRecord
{
public:
    QString noteid() const { return string(QStringLiteral("noteid")); }
    void setNoteid(const QString &id) { setString(QStringLiteral("noteid"), id); }
    QString topicid() const { return string(QStringLiteral("topicid")); }
    void setTopicid(const QString &id) { setString(QStringLiteral("topicid"), id); }

    const QVariantMap &userData() const { return m_userData; }
    void setUserData(const QVariantMap &data) { m_userData = data; }

private:
    QVariantMap m_userData;
};
