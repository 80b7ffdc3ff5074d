// The shelf's notes list: its spaced-repetition start hands a study of the due cards of every
// visible notebook (its book in the library or not) to the notebook pane.
#include "model/ModelTestSupport.h"
#include "review/CvUIHomeNotesController.h"
#include "review/HomeNotesHost.h"

#include <QDateTime>

namespace {

// The notebook pane's side: each study asked for, as "text | sorted notebook ids".
struct PaneStudies : HomeNotesHost
{
    void studyInNotebookPane(const QString &text, const QStringList &topicids) override
    {
        QStringList sorted = topicids;
        sorted.sort();
        asked << text + QStringLiteral(" | ") + sorted.join(QLatin1Char(' '));
    }
    QStringList asked;
};

class HomeNotesTest : public modeltest::StoreTest
{
};

} // namespace

TEST_F(HomeNotesTest, RepetitionStudiesTheDueCardsOfEveryVisibleNotebookInThePane)
{
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", "b1" }, { "title", "One" } });
    insert(QStringLiteral("Topic"), { { "topicid", "T2" }, { "localbookmd5", "b2" }, { "title", "Two" } });
    insert(QStringLiteral("Topic"),
        { { "topicid", "H1" }, { "localbookmd5", "b1" }, { "title", "History" },
            { "historydate", QDateTime::currentDateTimeUtc() } });
    CvUIHomeNotesController list;
    list.repetition(); // no pane to study in: nothing happens

    PaneStudies pane;
    list.setHost(&pane);
    struct Case
    {
        QString searchText;
        QString asked;
    };
    const Case cases[] = {
        { "", "#OnlyDue# | T1 T2" },
        { "word", "word #OnlyDue# | T1 T2" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.searchText.toStdString());
        pane.asked.clear();
        list.setSearchText(c.searchText);
        list.repetition();
        EXPECT_EQ(pane.asked, QStringList { c.asked });
    }
    list.setHost(nullptr);
}
