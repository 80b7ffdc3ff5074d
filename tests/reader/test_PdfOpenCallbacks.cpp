// The engine callback table of a reader's document: a repaint from the render thread reaches the
// reader on the main thread only while its registration lives, and the password answer is a C
// string the engine may free.
#include "reader/PdfOpenCallbacks.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The first test calls the repaint entry from a real second thread and then runs the main thread's
// event loop by hand, which separates the moment of posting from the moment of delivery. In that
// gap the registration can be destroyed. The second test calls the password entry directly, with
// only that handler set, and checks both the path passed in and the string handed back.
TEST(PdfOpenCallbacks, RepaintFromAnotherThreadReachesOnlyALiveRegistration)
{
    struct Case
    {
        const char *why;
        bool closedBeforeDelivery;
        int repaints;
    };
    const Case cases[] = {
        { "the reader still holds the document", false, 1 },
        { "the reader closed the document while the repaint was on its way", true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        int repaints = 0;
        Qt::HANDLE deliveredOn = nullptr;
        auto callbacks = std::make_unique<PdfOpenCallbacks>(PdfOpenCallbacks::Handlers { [&] {
            ++repaints;
            deliveredOn = QThread::currentThreadId();
        } });
        // The table is copied for the thread, but its userData still refers to the registration,
        // so the thread is waited for before any reset.
        const PdfViewCallbacks table = *callbacks->table();
        std::unique_ptr<QThread> render(QThread::create([table] { table.repaint(table.userData); }));
        render->start();
        render->wait();
        // wait() runs no main-thread events, so the repaint can only be queued at this point.
        EXPECT_EQ(repaints, 0) << "nothing runs on the render thread";
        if (c.closedBeforeDelivery)
            callbacks.reset();
        // Delivers the queued repaint; with the registration gone it has to be dropped, not run.
        QCoreApplication::processEvents();
        EXPECT_EQ(repaints, c.repaints);
        if (c.repaints)
            EXPECT_EQ(deliveredOn, QThread::currentThreadId());
    }
}

TEST(PdfOpenCallbacks, PasswordAnswerIsANewCString)
{
    struct Case
    {
        const char *why;
        QByteArray answer;
    };
    const Case cases[] = {
        { "a kept password", "s3cret" },
        { "no password: the empty string, never null", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QString asked;
        PdfOpenCallbacks callbacks({ {}, {}, [&](const QString &file) {
                                        asked = file;
                                        return c.answer;
                                    } });
        const PdfViewCallbacks *table = callbacks.table();
        bool save = false;
        char *answer = table->getPassword(u"/books/a.pdf", nullptr, nullptr, &save, table->userData);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(QByteArray(answer), c.answer);
        EXPECT_EQ(asked, QStringLiteral("/books/a.pdf"));
        // The caller owns the answer and releases it with free(), so it must come from malloc or
        // its kin, not from new or a QByteArray's own buffer.
        std::free(answer);
    }
}
