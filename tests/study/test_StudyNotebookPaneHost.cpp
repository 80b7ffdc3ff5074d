// What the workspace answers the notebook pane about hashtags: the reader pane's one suggestion
// list, filled with the notebook's hashtags (the user's stored ones without a notebook) that
// contain the typed text in any case, in the locale's order.
#include "model/ModelTestSupport.h"

#include "notebook/NotebookPaneHost.h"
#include "notes/CvInputSuggestionController.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <gtest/gtest.h>

namespace {

// Asks a workspace for hashtag suggestions the way its notebook pane does, through the host
// interface, and checks which list comes back. The test first stores one note with tags and a
// separate list in the user defaults, then builds a workspace with a reader pane. Each answer is
// compared by identity with the reader pane's own controller and then by its rows.
class StudyNotebookPaneHostTest : public modeltest::StoreTest
{
};

} // namespace

TEST_F(StudyNotebookPaneHostTest, HashtagSuggestionsAreTheNotebooksTagsContainingTheTextInLocaleOrder)
{
    // The tags are split by a space, a line feed and a double space; a split that kept empty
    // pieces would add rows to the empty-text case.
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "hashtags", "#Zeta #alpha\n#Beta  #gamma" } });
    fnd::UserDefaults::standardUserDefaults().setObject(
        fnd::ArchiveCodec::encode(QVariantList { "#Stored", "#other" }), QStringLiteral("corvane_hashtags"));
    auto workspace = std::make_shared<CvUIRidovezuzeController>();
    // The expected list belongs to this controller, so it is set before the host is asked.
    workspace->setDetailController(std::make_shared<CvUIDetailViewController>());
    NotebookPaneHost *host = workspace->fSearchViewController->host();
    ASSERT_NE(host, nullptr);

    struct Case
    {
        const char *why;
        QString topicid;
        QString text;
        QStringList offered; // empty: no list
    };
    // "ET" is in #Beta and #Zeta. Plain code order would put both before #alpha; the locale's
    // order starts with #alpha.
    const Case cases[] = {
        { "any case, blanks and line ends split", "T1", "ET", { "#Beta", "#Zeta" } },
        { "an empty text offers all, in the locale's order", "T1", "",
            { "#alpha", "#Beta", "#gamma", "#Zeta" } },
        { "nothing matches", "T1", "xyz", {} },
        { "no notebook: the stored hashtags", "", "O", { "#other", "#Stored" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::shared_ptr<ui::ViewController> shown = host->hashtagSuggestions(c.topicid, c.text);
        const auto list = std::dynamic_pointer_cast<CvInputSuggestionController>(shown);
        // No match is answered with null, not with an empty list.
        if (c.offered.isEmpty()) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list, workspace->detailController()->suggestionController) << "the reader pane's one list";
        EXPECT_EQ(list->suggestionList(), c.offered);
        EXPECT_FALSE(list->userInfo().isValid()) << "a pick is not the note line's";
    }
}
