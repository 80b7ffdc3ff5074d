#pragma once
// A notebook's map on screen for the click and editing tests: a 1000 x 800 host widget (so text
// editors are real), the map at zoom 1 with node "a"'s corner at window (200, 200), clicks and
// keys as a person makes them, and both clocks (gestures and delayed steps) moved by hand.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/NoteTitleBackView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"
#include "support/FakeAppServices.h"
#include "support/FakeMindMapHost.h"
#include "support/Typing.h"

#include <QCoreApplication>

namespace mindmaptest {

class MindMapTapsTest : public MindMapDrawTest
{
protected:
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        ui::View::setAnimationsEnabled(false);
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    void TearDown() override
    {
        m_view.reset();
        m_widget.reset();
        ui::AnimationClock::shared().setManual(false);
        ui::View::setAnimationsEnabled(true);
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        MindMapDrawTest::TearDown();
    }
    void show(qreal zoom = 1)
    {
        m_widget = std::make_unique<ui::HostWidget>();
        m_widget->resize(1000, 800);
        // A widget never shown hears no resize: its window takes the size here.
        m_widget->window()->setFrame(QRectF(0, 0, 1000, 800));
        m_host.workspace = m_widget->window();
        m_view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
        m_view->setHost(&m_host);
        m_view->setCurrBook(kBook);
        m_view->setCurrTopic("T1");
        m_widget->window()->addSubview(m_view);
        m_view->initTemplate();
        ASSERT_FALSE(canvas()->notes().isEmpty());
        m_view->setZoomScale(zoom);
        const auto corner = nodeOf("a") ? nodeOf("a") : canvas()->notes().first();
        m_view->setContentOffset(corner->frame().topLeft() * zoom - QPointF(200, 200));
        m_widget->window()->layoutIfNeeded();
    }
    MindMapCanvas *canvas() const { return m_view->mindmapView().get(); }
    ui::Window *window() const { return m_widget->window(); }
    std::shared_ptr<MindMapNote> nodeOf(const QString &id) const
    {
        for (const auto &n : canvas()->notes())
            if (n->noteid() == id)
                return n;
        return nullptr;
    }
    QPointF inWindow(const QPointF &canvasPoint) const
    {
        return canvas()->convertPointTo(canvasPoint, nullptr);
    }
    // The window point over the middle of `id`'s label `subIndex`.
    QPointF onLabel(const QString &id, int subIndex, qreal along = 0.5) const
    {
        const MindMapLabel label = nodeOf(id)->labelOfSubIndex(subIndex);
        EXPECT_TRUE(label.valid) << "label " << subIndex << " of " << id.toStdString();
        return inWindow(QPointF(label.rect.left() + label.rect.width() * along, label.rect.center().y()));
    }
    // Moves the gesture clock only: delayed steps wait.
    void step(double seconds)
    {
        m_time += seconds;
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    // Lets `seconds` pass for everything: gestures and delayed steps.
    void wait(double seconds)
    {
        // In steps, so that a step scheduled by an earlier one comes in time.
        for (int ms = 0; ms < qRound(seconds * 1000); ms += 50) {
            step(0.05);
            fnd::Clock::advance(50);
            QCoreApplication::processEvents();
        }
    }
    void tap(const QPointF &p, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            step(0.05);
            const int t = window()->beginTouch(p, m_time);
            step(0.08);
            window()->endTouch(t, p, m_time);
        }
    }
    NoteTitleBackView *editor() const { return canvas()->editBackView().get(); }
    QWidget *editorWidget() const
    {
        return editor() && editor()->textView() ? editor()->textView()->editorWidget() : nullptr;
    }
    // Opens the editor on `id`'s label by a double click and waits until it takes keys.
    void editLabel(const QString &id, int subIndex, qreal along = 0.5)
    {
        tap(onLabel(id, subIndex, along), 2);
        wait(0.7);
        ASSERT_NE(editorWidget(), nullptr) << "the editor takes keys";
    }
    // Everything selected, then `text` typed, then Return or a click elsewhere ends editing.
    void retype(const QString &text)
    {
        ASSERT_NE(editorWidget(), nullptr);
        vltest::key(editorWidget(), Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        if (text.isEmpty())
            vltest::key(editorWidget(), Qt::Key_Delete);
        else
            vltest::type(editorWidget(), text);
    }
    void endEditing()
    {
        canvas()->endEditing();
        wait(0.1);
    }
    QString stored(const QString &id, const QString &column) const
    {
        const QStringList r
            = rows(QStringLiteral("select %1 from e_BookNote where noteid = '%2'").arg(column, id));
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }

    vltest::FakeAppServices m_app;
    vltest::FakeMindMapHost m_host;
    std::unique_ptr<ui::HostWidget> m_widget;
    std::shared_ptr<MindMapScrollView> m_view;
    double m_time = 100;
};

} // namespace mindmaptest
