#pragma once
// The shell's services as tests need them: a password map, a screen scale and a started flag the
// test moves. Installed for the life of the object.
#include "base/AppServices.h"

#include <QHash>
#include <QMutex>
#include <QString>

namespace vltest {

class FakeAppServices : public AppServices
{
public:
    FakeAppServices() { AppServices::setCurrent(this); }
    ~FakeAppServices() override
    {
        if (AppServices::current() == this)
            AppServices::setCurrent(nullptr);
    }

    QString passwordForFile(const QString &path) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_passwords.value(path);
    }
    void setPasswordForFile(const QString &path, const QString &password) override
    {
        QMutexLocker lock(&m_mutex);
        m_passwords.insert(path, password);
    }
    double getMainScreenScale() const override { return scale; }
    double timerIntervalFromLastTouch() const override { return 0; }
    bool spacePressed() const override { return space; }
    bool shiftPressed() const override { return shift; }
    bool ctrlPressed() const override { return false; }
    bool optionPressed() const override { return false; }
    bool cmdPressed() const override { return false; }
    bool appStarted() const override { return started; }
    double marginPanelWidth() const override { return margin; }
    // Pages are drawn into PDF files only under FakePdfRenderingServices.
    bool pdfRendering() const override { return false; }
    void importQuickGuide() override { ++quickGuideImports; }

    double scale = 1;
    bool started = true;
    double margin = 0; // the note margin beside the page, in points
    int quickGuideImports = 0;
    bool shift = false; // the Shift key is held
    bool space = false; // the space bar is held

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_passwords;
};

} // namespace vltest
