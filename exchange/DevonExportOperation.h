#pragma once
// The DEVONthink export of notes: writes the DEVONthink files named after the title, then posts StopWaitHUD
// so the waiting display the starter put up ends. A stand-in until the export is built: it records what it
// was asked to export (CallTrace), writes nothing and ends the waiting display. Thread contract: made on the
// main thread; run on one queue thread.
#include "platform/foundation/Operation.h"

#include <QList>
#include <QString>

#include <memory>

class CvBookNote;

class DevonExportOperation : public fnd::Operation
{
public:
    DevonExportOperation(QList<std::shared_ptr<CvBookNote>> notes, const QString &title);

    // What it was given to export.
    const QList<std::shared_ptr<CvBookNote>> &notes() const { return m_notes; }
    const QString &title() const { return m_title; }

protected:
    void main() override;

private:
    QList<std::shared_ptr<CvBookNote>> m_notes;
    QString m_title;
};
