#pragma once
// What the readers ask of the workspace, as tests need it: a display mode (its workspace), a review mode and
// a cloud user the test moves, and the calls the readers made, in order. Installed for the life of the
// object.
#include "reader/ReaderHost.h"
#include "support/FakeStudyWorkspace.h"

#include <QString>
#include <QStringList>

namespace vltest {

class FakeReaderHost : public ReaderHost
{
public:
    FakeReaderHost() { ReaderHost::setCurrent(this); }
    ~FakeReaderHost() override
    {
        if (ReaderHost::current() == this)
            ReaderHost::setCurrent(nullptr);
    }

    int noteLineReviewMode() const override { return reviewMode; }
    QString currentCloudUser() const override { return cloudUser; }
    void saveBookViewStatus() override { calls << QStringLiteral("saveBookViewStatus"); }
    bool hasActionsPlayController() const override { return actionsPlayer; }
    void hideHighlights(bool hide, bool refresh) override
    {
        calls << QStringLiteral("hideHighlights %1 %2").arg(int(hide)).arg(int(refresh));
    }
    void stopAudioPlayer() override { calls << QStringLiteral("stopAudioPlayer"); }
    void layoutPopoverEditor() override { calls << QStringLiteral("layoutPopoverEditor"); }
    void goRootHome() override { calls << QStringLiteral("goRootHome"); }
    void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &) override
    {
        calls << QStringLiteral("playStopAudioList ") + audios.join(QLatin1Char(','));
    }

    FakeStudyWorkspace workspace { StudyDisplayMode::DocumentOnly };
    int reviewMode = 0;
    QString cloudUser;
    bool actionsPlayer = false;
    QStringList calls;
};

} // namespace vltest
