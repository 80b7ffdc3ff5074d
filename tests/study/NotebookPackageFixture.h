/*
 * Sets up, before each test, book files in the documents folder, the store rows that refer to them
 * and a reader pane in a key window, under a clock that moves only when told. SetUp writes the
 * files before the rows that hold their paths, saves the store and only then shows the pane. A
 * test posts the package command with runPackageCommand, which also answers the alert, and then
 * looks for the result at offered(). Meanwhile hud notes the wait notices in the order they come.
 * TearDown gives back what the whole process shares: the observers, the save panel and the clock.
 */
#pragma once
// A reader pane in a window over a store with one notebook, "Biology", whose main book is a PDF
// and whose extra books are an EPUB, a book of the same file name as the EPUB, a book the library
// does not know and books whose file names are no plain names; the save panel is a fake. Shared
// by the package tests and their session-bus companion.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/OutsideTools.h"
#include "support/PdfBuilder.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/FakeSavePanel.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "study/CvUIDetailViewController.h"
#include "study/StudyNotifications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <minizip/zip.h>

namespace packagetest {

// Each id is one hex digit repeated 32 times, as long as an MD5 digest. SetUp makes no book row
// for kUnknown and only lists it in the notebook.
inline const QString kMain = QString(32, QLatin1Char('a'));
inline const QString kEpub = QString(32, QLatin1Char('b'));
inline const QString kSameName = QString(32, QLatin1Char('c'));
inline const QString kUnknown = QString(32, QLatin1Char('d'));
inline const QString kTopic = QStringLiteral("TOPIC");

// A small EPUB 3 book that epubcheck accepts: its mimetype first and stored (not deflated).
inline void writeEpub(const QString &path)
{
    // The loop below writes the entries in this order. The names depend on each other:
    // container.xml points to EPUB/package.opf, and the hrefs there are relative to the EPUB
    // folder, so renaming an entry means changing its reference too.
    const std::vector<std::pair<QByteArray, QByteArray>> entries { { "mimetype", "application/epub+zip" },
        { "META-INF/container.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><container version=\"1.0\" "
            "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            "full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
            "</container>" },
        { "EPUB/package.opf",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            "version=\"3.0\" unique-identifier=\"uid\"><metadata "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier "
            "id=\"uid\">urn:uuid:0b6c3c4e-4f7a-4f5e-9d55-3f3c2b1a0e11</dc:identifier><dc:title>Cells"
            "</dc:title><dc:language>en</dc:language><meta "
            "property=\"dcterms:modified\">2026-01-01T00:00:00Z</meta></metadata><manifest><item "
            "id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/><item "
            "id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine><itemref "
            "idref=\"c1\"/></spine></package>" },
        { "EPUB/nav.xhtml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body><nav "
            "epub:type=\"toc\"><ol><li><a href=\"c1.xhtml\">One</a></li></ol></nav></body></html>" },
        { "EPUB/c1.xhtml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html "
            "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>One</title></head><body><p>Cells "
            "divide.</p></body></html>" } };
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    // The ASSERT macros return from the function they stand in, so this one has to stay void.
    ASSERT_NE(zf, nullptr);
    for (const auto &[name, data] : entries) {
        // Method 0 and level 0 store the bytes as they are; the other entries are deflated.
        const bool stored = name == "mimetype";
        // The zeroed info gives each entry the same fixed date instead of the time of the run.
        zip_fileinfo info {};
        ASSERT_EQ(zipOpenNewFileInZip(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                      stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION),
            ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, data.constData(), unsigned(data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    // Closing writes the zip's central directory, without which readers can't find the entries.
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// The window, root and pane are made with the fixture object, before SetUp runs, so they exist
// before the base has set up its store.
class PackageTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so what is added here lies within its
        // lifetime.
        modeltest::StoreTest::SetUp();
        // Half past one local time, turned into UTC: on a machine at UTC+1 the clock is set to
        // 12:30 UTC and still reads 13:30 locally, so names made from the local time don't depend
        // on the zone.
        fnd::Clock::setManual(QDateTime(QDate(2026, 12, 16), QTime(13, 30, 0), Qt::LocalTime).toUTC());
        services::SavePanel::setCurrent(&panel);
        // The process's temporary folder starts empty (a link an earlier test left goes itself).
        const QString temporary = fnd::StandardFolders::cacheFolder() + QStringLiteral("/tmp");
        // Without this the recursive removal would go through the link and empty the folder it
        // points to.
        if (QFileInfo(temporary).isSymLink())
            ASSERT_TRUE(QFile::remove(temporary));
        // This also succeeds when there is no such folder.
        ASSERT_TRUE(QDir(temporary).removeRecursively());
        docs = fnd::StandardFolders::documentsFolder();
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            (docs + "/cells.pdf").toStdString(), vltest::PdfBuilder::simpleDocument(2, 400, 600)));
        writeEpub(docs + "/chapter.epub");
        ASSERT_TRUE(QDir().mkpath(docs + "/other"));
        {
            // The inner block ends the QFile's life, which closes it and puts the text on disk
            // before anything reads it.
            QFile same(docs + "/other/chapter.epub");
            ASSERT_TRUE(same.open(QIODevice::WriteOnly));
            same.write("a second book of the same file name");
        }
        book(kMain, "cells.pdf", docs + "/cells.pdf");
        book(kEpub, "chapter.epub", docs + "/chapter.epub");
        book(kSameName, "chapter.epub", docs + "/other/chapter.epub");
        // The list reads b…|d…|c…, with the unknown book in the middle, so a known one still
        // follows it.
        insert(entity::kTopic,
            { { attr::kTopicid, kTopic }, { attr::kTitle, "Biology" }, { attr::kLocalbookmd5, kMain },
                { attr::kBooklist, QStringList { kEpub, kUnknown, kSameName }.join(QLatin1Char('|')) } });
        for (const char *id : { "N1", "N2", "N3" }) {
            insert(entity::kBookNote,
                { { attr::kNoteid, id }, { attr::kTopicid, kTopic }, { attr::kBookmd5, kMain },
                    { attr::kNotetitle, id } });
        }
        // A second notebook with a note of its own, which a package of kTopic can be checked
        // against.
        insert(entity::kTopic, { { attr::kTopicid, "OTHER" }, { attr::kTitle, "Other" } });
        insert(entity::kBookNote,
            { { attr::kNoteid, "X1" }, { attr::kTopicid, "OTHER" }, { attr::kNotetitle, "X1" } });
        ASSERT_TRUE(tool()->savedb());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->addSubview(pane->sharedView());
        pane->view()->setFrame(QRectF(0, 0, 1000, 800));
        auto &center = fnd::NotificationCenter::defaultCenter();
        // Both handlers capture the fixture and are registered under it, so the one
        // removeObserver(this) in TearDown takes them away before they could run on a destroyed
        // object.
        center.addObserver(
            this, notif::kWaitHUD, nullptr, [this](const fnd::Notification &) { hud << "wait"; });
        center.addObserver(
            this, notif::kStopWaitHUD, nullptr, [this](const fnd::Notification &) { hud << "stop"; });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        // The panel is a member of the fixture, so the process must not keep a pointer to it.
        services::SavePanel::setCurrent(nullptr);
        const QString temporary = fnd::StandardFolders::cacheFolder() + QStringLiteral("/tmp");
        // Only the link goes, not what it points to; a real folder is left for the next SetUp to
        // empty.
        if (QFileInfo(temporary).isSymLink())
            QFile::remove(temporary);
        pane->view()->removeFromSuperview();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Adds the row only; a test that needs the file at `url` has to write it itself.
    void book(const QString &md5, const QString &file, const QString &url)
    {
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file }, { attr::kBookurl, url } });
    }
    // The package command for `topic`, answered with `button` (0 "YesButton", 1 "NoButton").
    void runPackageCommand(const QString &topic, int button)
    {
        fnd::NotificationCenter::defaultCenter().post(notif::kAppShareTopic, nullptr,
            { { QStringLiteral("topic"), topic }, { QStringLiteral("arrow"), 3 } });
        // The alert is looked for after 200 ms on the manual clock, which stands still unless it
        // is advanced.
        fnd::Clock::advance(200);
        ASSERT_NE(pane->exportAlert(), nullptr);
        ASSERT_TRUE(pane->exportAlert()->isVisible());
        pane->exportAlert()->dismissWithButtonIndex(button);
    }
    // The file the save panel offers, in the temporary folder.
    QString offered() const
    {
        // Before any request the answer is an empty string, as last() must not be called on an
        // empty list.
        if (panel.requests().isEmpty())
            return {};
        const services::SavePanel::Request &r = panel.requests().last();
        return fnd::StandardFolders::temporaryFolder() + QLatin1Char('/') + r.fileName + QLatin1Char('.')
            + r.fileType;
    }

    // This member doesn't get in the way of services::FakeSavePanel below: a name before :: is
    // looked up among namespaces and types only.
    vltest::FakeAppServices services;
    services::FakeSavePanel panel;
    QString docs;
    QStringList hud;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<CvUIDetailViewController> pane = std::make_shared<CvUIDetailViewController>();
};

} // namespace packagetest
