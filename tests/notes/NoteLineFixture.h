#pragma once
// A note line beside a reader view in one view tree, a reader pane that answers what the column
// asks of it, notes in a store of the test's own and a recorder of what the column posts.
//
// Geometry: the tree is 1124 x 1000 points; the reader's view fills the left 800, the note line's
// root the rest (x 800, 324 wide: the 24-point pane switch and a 300-point column). Anchors are
// given in the reader's view, whose origin is the tree's, so an entry's pos is its card's y.
#include "model/ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "notes/FootNoteView.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeNoteLineHost.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <utility>

namespace vltest {

// "Name key=value ..." of each notification of the given names, in order.
class PostRecorder
{
public:
    explicit PostRecorder(const QStringList &names)
    {
        for (const QString &name : names) {
            fnd::NotificationCenter::defaultCenter().addObserver(
                static_cast<const void *>(this), name, nullptr, [this](const fnd::Notification &n) {
                    QStringList parts { n.name() };
                    for (auto it = n.userInfo().cbegin(); it != n.userInfo().cend(); ++it)
                        parts << it.key() + "=" + it.value().toString();
                    m_posted << parts.join(' ');
                });
        }
    }
    ~PostRecorder()
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    }
    QStringList take() { return std::exchange(m_posted, {}); }

private:
    QStringList m_posted;
};

class NoteLineTest : public modeltest::StoreTest
{
protected:
    static constexpr qreal kHeight = 1000;

    // Whether notes may be edited, and the coaching counters the column raises.
    FakeNoteEditability editability;
    FakeCoachingCounters coaching;

    void SetUp() override
    {
        StoreTest::SetUp();
        for (const QString &key : { NoteLineViewController::kNotelineWidthKey,
                 NoteLineViewController::kHideLinksKey, NoteLineViewController::kMarkModeKey })
            defaults().removeObjectForKey(key);
        tree = std::make_shared<ui::View>(QRectF(0, 0, 1124, kHeight));
        readerView = std::make_shared<ui::View>(QRectF(0, 0, 800, kHeight));
        tree->addSubview(readerView);
        host = std::make_shared<FakeNoteLineHost>();
        host->reader = readerView.get();
        makeLine();
    }
    void TearDown() override
    {
        line.reset();
        tree.reset();
        StoreTest::TearDown();
    }

    void makeLine(NoteLineViewController::ColorPickerMaker maker = {})
    {
        if (line)
            line->view()->removeFromSuperview();
        line = std::make_shared<NoteLineViewController>(std::move(maker));
        line->setHost(host);
        tree->addSubview(line->sharedView());
        line->view()->setFrame(QRectF(800, 0, 324, kHeight));
    }
    // Notebook T1 holds one stored note, titled "Listed", and the column lists T1.
    void listedNotebook()
    {
        const QString book(32, QLatin1Char('a'));
        insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", book }, { "title", "T1" } });
        insert(QStringLiteral("BookNote"),
            { { "noteid", "L1" }, { "topicid", "T1" }, { "bookmd5", book }, { "zindex", 0 },
                { "notetitle", "Listed" }, { "startpage", 1 }, { "startpos", "10,10" },
                { "highlight_date", QDateTime::fromSecsSinceEpoch(1'700'000'000) } });
        line->setNotebookPane([] {
            return NoteLineViewController::NotebookChoice { {}, QStringLiteral("T1") };
        });
    }
    // Resizes the tree (and so the reader and the column) to height h.
    void setHeight(qreal h)
    {
        tree->setFrame(QRectF(0, 0, 1124, h));
        readerView->setFrame(QRectF(0, 0, 800, h));
        line->view()->setFrame(QRectF(800, 0, 324, h));
    }

    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }

    std::shared_ptr<CvBookNote> note(const QString &noteid, const QString &title = QStringLiteral("A title"),
        const QDateTime &date = QDateTime::fromSecsSinceEpoch(1'700'000'000))
    {
        auto n = store::recordCast<CvBookNote>(main()->insertNewObject(QStringLiteral("BookNote")));
        n->setNoteid(noteid);
        n->setNotetitle(title);
        n->setHighlight_date(date);
        return n;
    }
    // An untitled note whose card in the 300-point column is `height` high: a 21-point band less 3
    // for the comments, pictures 280 points wide (each its height + 7) and 10 below.
    std::shared_ptr<CvBookNote> sized(const QString &noteid, float height,
        const QDateTime &date = QDateTime::fromSecsSinceEpoch(1'700'000'000))
    {
        auto n = note(noteid, QString(), date);
        const float room = height - 28;
        const int count = int(std::ceil(room / 87));
        QVariantList pictures;
        for (int i = 0; i < count; ++i) {
            pictures << QVariantMap { { "type", "PaintNote" }, { "paint", QString() },
                { "size", QSizeF(280, room / count - 7) } };
        }
        n->setNotes(pictures);
        return n;
    }
    static NoteLineEntry entry(const std::shared_ptr<CvBookNote> &n, double pos, double xoff = -600)
    {
        NoteLineEntry e;
        e.key = n->noteid();
        e.note = n;
        e.pos = float(pos);
        e.xoff = float(xoff);
        return e;
    }
    // A web link's entry; its card, without text or address, is as high as an empty label.
    static NoteLineEntry linkEntry(const QString &key, double pos)
    {
        NoteLineEntry e;
        e.key = key;
        e.link.type = NoteLineLink::Type::LaunchURL;
        e.link.key = key;
        e.pos = float(pos);
        e.xoff = -300;
        return e;
    }
    FootNoteView *card(const QString &key) const
    {
        const auto it = line->footnoteViewLst().find(key);
        return it == line->footnoteViewLst().end() ? nullptr : it->footView.get();
    }

    std::shared_ptr<ui::View> tree;
    std::shared_ptr<ui::View> readerView;
    std::shared_ptr<FakeNoteLineHost> host;
    std::shared_ptr<NoteLineViewController> line;
};

} // namespace vltest
