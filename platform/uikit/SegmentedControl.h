#pragma once
// A row of equal-width segments with titles or images, one of which is selected. Looks come from the
// per-state background images, the divider images for each pair of neighbouring states and the title text
// attributes per state; without images it draws the tinted default look. A tap on a segment selects
// it and sends ValueChanged (a momentary control only flashes it).
// Thread contract: main thread only.
#include "platform/uikit/Control.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/SegmentedControlStyle.h"
#include "platform/uikit/TextAttributes.h"

#include <QHash>
#include <QStringList>

namespace ui {

class SegmentedControl : public Control
{
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(const QStringList &items = {}, const QRectF &frame = {});

    int numberOfSegments() const { return int(m_titles.size()); }
    void insertSegmentWithTitle(const QString &title, int index);
    void removeSegmentAtIndex(int index);
    void removeAllSegments();
    void setTitle(const QString &title, int segment);
    QString titleForSegmentAtIndex(int segment) const;
    // A segment with an image shows it centred (shrunk to fit) instead of its title, drawn in the
    // title's colour for its state unless the image asks to keep its own colours.
    void setImage(const Image &image, int segment);
    Image imageForSegmentAtIndex(int segment) const;
    void setEnabled(bool enabled, int segment);
    bool isEnabledForSegmentAtIndex(int segment) const;
    using Control::setEnabled;

    int selectedSegmentIndex() const { return m_selected; }
    // Programmatic selection sends no event.
    void setSelectedSegmentIndex(int index);
    const SegmentedControlStyle &style() const { return m_style; }
    void setStyle(const SegmentedControlStyle &style);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool on) { m_momentary = on; }

    void setBackgroundImage(const Image &image, ControlState state);
    Image backgroundImageForState(ControlState state) const;
    void setDividerImage(const Image &image, ControlState left, ControlState right);
    Image dividerImageForLeftSegmentState(ControlState left, ControlState right) const;
    void setTitleTextAttributes(const TextAttributes &attributes, ControlState state);
    TextAttributes titleTextAttributesForState(ControlState state) const;

    QRectF rectForSegmentAtIndex(int segment) const;
    int segmentIndexAtPoint(const QPointF &point) const;

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

    bool beginTrackingWithTouch(Touch *touch, Event *event) override;
    bool continueTrackingWithTouch(Touch *touch, Event *event) override;
    void endTrackingWithTouch(Touch *touch, Event *event) override;
    void cancelTrackingWithEvent(Event *event) override;

private:
    ControlState segmentState(int segment) const;

    QStringList m_titles;
    QList<Image> m_images; // one per segment, null when the segment shows its title
    SegmentedControlStyle m_style;
    QList<bool> m_enabled;
    int m_selected = kNoSegment;
    int m_pressed = kNoSegment;
    bool m_momentary = false;
    QHash<ControlState, Image> m_backgrounds;
    QHash<quint64, Image> m_dividers;
    QHash<ControlState, TextAttributes> m_titleAttributes;
};

} // namespace ui
