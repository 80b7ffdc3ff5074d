#pragma once
// Fresh profiles for end-to-end runs, seeded through the application's own store code before the
// application starts.
#include "support/AppRun.h"
#include "support/PdfBuilder.h"

#include "base/BookIdentity.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "platform/store/Context.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace vltest {

// Opens the profile's store with the application's own store code while the application is not
// running, lets `use` change it and saves what changed.
inline void withProfileStore(const AppRun &app, const std::function<void(CvModelTool &)> &use)
{
    AppStoreServices services(app.dataFolder());
    AppStoreServices::setCurrent(&services);
    CvModelTool &tool = *CvModelTool::sharedInstance();
    use(tool);
    EXPECT_TRUE(tool.savedb());
    AppStoreServices::setCurrent(nullptr);
}

// A profile that opens one book at launch: the book (already written at `bookPath`) in one
// notebook, remembered as the last book and notebook, with the given reader layout (UI status
// "bookviewmode": 0 paged, 1 pages one under another). Answers the book's long MD5. The store is
// saved and closed again before the application starts.
inline QString seedBookInNotebook(
    AppRun &app, const QString &bookPath, const QString &topicId, const QString &topicTitle, int bookViewMode)
{
    const QString md5real = BookFileMD5(bookPath);
    EXPECT_TRUE(app.seedDefaults(
        AppRun::promptsSeen({ { "corvane_lastbookmd5", md5real }, { "corvane_lasttopicid", topicId } })));
    withProfileStore(app, [&](CvModelTool &tool) {
        auto topic = tool.managedObjectContext()->insertNewObject(entity::kTopic);
        topic->setValue(attr::kTopicid, topicId);
        topic->setValue(attr::kTitle, topicTitle);
        topic->setValue(QStringLiteral("localbookmd5"), md5real);
        auto book = store::recordCast<CvBook>(tool.managedObjectContext()->insertNewObject(entity::kBook));
        book->setMd5(md5real.left(32));
        book->setMd5long(md5real);
        book->setFile(QFileInfo(bookPath).fileName());
        book->setString(attr::kPath, QStringLiteral(""));
        book->setBookurl(bookPath);
        book->setString(attr::kCurrenttopicid, topicId);
        tool.getSetting()->setUistatus({ { "bookviewmode", bookViewMode } });
    });
    return md5real;
}

// One 600 x 800 page showing `lines` in 28-point Times-Roman from (60, 700), a line every 60 points.
inline std::string textPage(const QStringList &lines)
{
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    std::string text = "BT /F1 28 Tf 60 700 Td";
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += (i ? " 0 -60 Td (" : " (") + lines.at(i).toStdString() + ") Tj";
    const int contents = pdf.add(PdfBuilder::stream("", text + " ET"));
    const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree)
        + " /MediaBox [0 0 600 800] /Resources << /Font << /F1 " + PdfBuilder::ref(font) + " >> >> /Contents "
        + PdfBuilder::ref(contents) + " >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>"));
}

// The launch of the card screens: a profile that opens `file` (a textPage of `lines` in the
// documents folder) at launch in the vertical layout, in notebook `topicId` named `topicTitle`,
// whose notebook holds the question cards q1..q`cards`: "Question i" over the passage "Answer i",
// stored on page 1 at (60, firstY + 20 i). Answers the book's long MD5.
inline QString seedBookWithCards(AppRun &app, const QString &file, const QStringList &lines,
    const QString &topicId, const QString &topicTitle, int cards, int firstY)
{
    const QString bookPath = app.documentsFolder() + "/" + file;
    EXPECT_TRUE(app.writeFile(bookPath, QByteArray::fromStdString(textPage(lines))));
    const QString md5real = seedBookInNotebook(app, bookPath, topicId, topicTitle, 1);
    withProfileStore(app, [&](CvModelTool &tool) {
        for (int i = 1; i <= cards; ++i) {
            auto note = tool.managedObjectContext()->insertNewObject(entity::kBookNote);
            note->setValue(QStringLiteral("noteid"), QStringLiteral("q%1").arg(i));
            note->setValue(QStringLiteral("topicid"), topicId);
            note->setValue(QStringLiteral("bookmd5"), md5real.left(32));
            note->setValue(QStringLiteral("notetitle"), QStringLiteral("Question %1").arg(i));
            note->setValue(QStringLiteral("highlight_text"), QStringLiteral("Answer %1").arg(i));
            note->setValue(QStringLiteral("startpage"), 1);
            note->setValue(QStringLiteral("startpos"), QStringLiteral("60,%1").arg(firstY + 20 * i));
            note->setValue(QStringLiteral("zindex"), 0);
            note->setValue(
                QStringLiteral("highlight_date"), QDateTime::fromSecsSinceEpoch(1'700'000'000 + i));
        }
    });
    return md5real;
}

} // namespace vltest
