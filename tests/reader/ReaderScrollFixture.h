#pragma once
// The reader's scrolling and render tests: a reader over the page test document with a paging
// scroll view of its own, a pane that records what the reader asks of it, the fake clock, and a
// log of the note badge notifications with their poster.
#include "reader/PageViewFixture.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "reader/ActiveReader.h"
#include "reader/CvUIBookScrollView.h"
#include "support/FakeReaderPane.h"

namespace vltest {

// The pane a reader sits in, as far as its scrolling asks: note line mode, bars, the book header
// and the contents popover.
struct RecordingPane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    int notemode() const override { return noteMode; }
    void toggleBar() override { ++barToggles; }
    ui::View *bookHeaderView() const override { return header.get(); }
    bool summaryShown() const override { return summary; }

    int noteMode = 0;
    int barToggles = 0;
    bool summary = false;
    std::shared_ptr<ui::View> header = std::make_shared<ui::View>(QRectF(0, 0, 800, 40));
};

class ReaderScrollTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        m_services->applicationDidFinishLaunching(); // starts the background task thread
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        pane = std::make_shared<RecordingPane>();
        reader->setReaderPane(pane);
        scroll = std::make_shared<CvUIBookScrollView>(QRectF(0, 0, 800, 600));
        reader->setPagingScrollView(scroll);
        ActiveReader::setReader(reader);
        for (const char *name : { "CloseAllFootBadge", "OpenAllFootBadge" })
            m_observers << fnd::NotificationCenter::defaultCenter().addHandler(
                QString::fromLatin1(name), nullptr, [this](const fnd::Notification &n) {
                    posted << (n.sender() == reader.get() ? n.name() : n.name() + QStringLiteral(" (other)"));
                });
    }
    void TearDown() override
    {
        for (auto id : m_observers)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        ActiveReader::setReader(nullptr);
        scroll.reset();
        PageViewTest::TearDown();
        fnd::Clock::setSystem();
    }
    static void advance(double seconds) { fnd::Clock::advance(qint64(seconds * 1000)); }

    std::shared_ptr<RecordingPane> pane;
    std::shared_ptr<CvUIBookScrollView> scroll;
    QStringList posted;

private:
    QList<fnd::NotificationCenter::ObserverId> m_observers;
};

} // namespace vltest
