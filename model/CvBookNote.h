#pragma once
// One note (entity BookNote). Keys plus the transient user data, which lives with this object
// only (never stored) and holds run-time values such as "selLst" and "texSelMode".
#include "model/CvRecord.h"

#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>

class CvBookNote : public CvRecord
{
public:
    QString noteid() const { return string(QStringLiteral("noteid")); }
    void setNoteid(const QString &id) { setString(QStringLiteral("noteid"), id); }
    QString topicid() const { return string(QStringLiteral("topicid")); }
    void setTopicid(const QString &id) { setString(QStringLiteral("topicid"), id); }

    const QVariantMap &userData() const { return m_userData; }
    void setUserData(const QVariantMap &data) { m_userData = data; }

    // ---- Tree operations and mind-map position (CvBookNoteTree.cpp) --------------------------
    // None of them saves; editors run them inside an undo group.
    std::shared_ptr<CvBookNote> parentNote() const;
    void removeFromParent();
    void addChild(const std::shared_ptr<CvBookNote> &child);
    // Before `sibling` in this note's list; at the end when sibling is null or not listed.
    void insertChild(const std::shared_ptr<CvBookNote> &child, const std::shared_ptr<CvBookNote> &sibling);
    // `mindpos` holds "x,y" (canvas point minus 480000 on both axes) and/or ";;;w,h" (node box
    // width and height scale), every number "%f" after rounding to single precision.
    void setMindposByPoint(const QPointF &point);
    void setMindsizeBySize(const QSizeF &size);
    std::optional<QPointF> pointValueFromMindpos() const;
    std::optional<QSizeF> sizeValueFromMindpos() const;

private:
    QVariantMap m_userData;
};
