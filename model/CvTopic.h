#pragma once
// One notebook (entity Topic). Only the keys and sync fields the store spine touches are typed
// here; the notebook's own behaviour lives with the notebook operations.
#include "model/CvRecord.h"

class CvTopic : public CvRecord
{
public:
    QString topicid() const { return string(QStringLiteral("topicid")); }
    void setTopicid(const QString &id) { setString(QStringLiteral("topicid"), id); }
    QString title() const { return string(QStringLiteral("title")); }
    void setTitle(const QString &title) { setString(QStringLiteral("title"), title); }
    bool syncdirty() const { return boolValue(QStringLiteral("syncdirty")); }
    void setSyncdirty(bool dirty) { setValue(QStringLiteral("syncdirty"), dirty); }
};
