// The desktop's open panel: it opens without blocking, offers only the request's file types, and
// answers the chosen file, or nothing when cancelled.
#include "platform/services/OpenPanel.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Looks through the application's top-level windows, since the test gets no dialog from open(). A
// panel that is already hidden, such as the first round's, does not count, and null means none is
// showing yet.
QFileDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

TEST(OpenPanel, TheDesktopPanelOffersTheTypesAndAnswersTheChosenFileOrNothing)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("leaf.png");
    // The file must exist on disk, as ExistingFile mode accepts no other name.
    QFile(picture).open(QIODevice::WriteOnly);
    for (const bool accept : { true, false }) {
        SCOPED_TRACE(accept ? "chosen" : "cancelled");
        std::optional<QString> answer;
        services::OpenPanel::current().open(
            { { "png", "jpg" }, dir.path() }, [&](const QString &path) { answer = path; });
        EXPECT_FALSE(answer) << "open() does not wait for the user";
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(vltest::waitUntil([&] { return (dialog = shownDialog()) != nullptr; }, 10000));
        EXPECT_EQ(dialog->nameFilters(), QStringList { "Files (*.png *.jpg)" });
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        if (accept) {
            dialog->selectFile(picture);
            // QFileDialog declares accept() protected, so it is called by name through the
            // meta-object; reject() is public.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(vltest::waitUntil([&] { return answer.has_value(); }, 10000));
        // Cancelling calls back too, with an empty path, so the optional tells it from no answer
        // yet.
        EXPECT_EQ(*answer, accept ? picture : QString());
    }
}
