#pragma once
// A full card editor studying cards of notebook T1 over the document alone (review mode 2 unless
// told), with the flips, the ratings and the test's time at hand.
#include "NoteEditCommandsFixture.h"

#include "base/views/FUISegmentedControl.h"
#include "model/CvModelTool.h"
#include "notes/FlashcardsProgress.h"
#include "platform/foundation/UserDefaults.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"

namespace vltest {

class NoteEditReviewTest : public NoteEditCommandsTest
{
protected:
    void SetUp() override
    {
        NoteEditCommandsTest::SetUp();
        workspace.mode = StudyDisplayMode::DocumentOnly; // the document alone: ratings page on
        editHost.topics = QStringList { "T1" };
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(FlashcardsProgress::kDefaultsKey);
    }

    // Every notebook, note and review row gone from the store file too: ratings are saved when
    // they are made, so a rollback no longer takes them back.
    void emptyStore()
    {
        main()->rollback();
        for (const char *entity : { "Topic", "BookNote", "Activity" })
            for (const auto &record : main()->fetchObjects(store::FetchRequest(QString::fromLatin1(entity))))
                main()->deleteObject(record);
        ASSERT_TRUE(main()->save());
    }
    // Cards c1..cN of notebook T1 (`options`: the notebook's option JSON); with two parts each
    // card has a title and an excerpt, else a title alone.
    QList<std::shared_ptr<CvBookNote>> storeCards(int count, int parts = 1, const QString &options = {})
    {
        QVariantMap topic { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } };
        if (!options.isEmpty())
            topic.insert("forumowner", options);
        insert(QStringLiteral("Topic"), topic);
        QList<std::shared_ptr<CvBookNote>> cards;
        for (int i = 1; i <= count; ++i) {
            QVariantMap more;
            if (parts > 1)
                more.insert("highlight_text", QStringLiteral("answer %1").arg(i));
            cards << storeNote(QStringLiteral("c%1").arg(i), QStringLiteral("question %1").arg(i), more);
        }
        return cards;
    }
    NoteEditView &study(const QList<std::shared_ptr<CvBookNote>> &cards, int mode = 2)
    {
        line->setReviewMode(mode);
        return open(cards);
    }
    FlashPageView *shownPage() const
    {
        return editor ? dynamic_cast<FlashPageView *>(editor->noteEditor()->superview()) : nullptr;
    }
    FlipView *shownFlip() const
    {
        return shownPage() ? dynamic_cast<FlipView *>(shownPage()->flipView()) : nullptr;
    }
    // Flips the shown card and lets the flip come to rest.
    void flipShown()
    {
        editor->flip();
        settle();
    }
    void rate(int segment)
    {
        editor->testResult()->setSelectedSegmentIndex(segment);
        editor->testResult(editor->testResult());
    }
    // Moves the test's time on, running what came due and the scrolls it started.
    void advance(qint64 ms)
    {
        fnd::Clock::advance(ms);
        settle();
    }
};

} // namespace vltest
