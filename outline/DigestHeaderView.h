#pragma once
// The 40-point header of a section of the sorted outline: for a notebook section the notebook's
// picture (its books' covers stacked towards the bottom right) and its title with the sync author;
// for a date section the day text. Pressing the bar or the picture and letting go opens that
// notebook (PopNotebook, anchored at the control, arrow 1 from the bar, 4 from the picture).
//
// The picture reaches 6 points below the header; hitTest asks the picture's button first so that
// part still takes clicks.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QImage>
#include <QString>

class CvTopic;
class DigestTableView;
namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class DigestHeaderView : public ui::View
{
public:
    static constexpr qreal kPictureSize = 40;
    static constexpr qreal kPressGrowth = 5;

    explicit DigestHeaderView(const QRectF &frame);

    // The header of a section of `table`: null in tree mode or without rows.
    static std::shared_ptr<DigestHeaderView> headerForSection(DigestTableView &table, int section);
    // The notebook picture at `size`: the main book's cover (or the notebook's first thumbnail),
    // then each further book's cover two thirds the size of the one before, all on the bottom edge
    // against the right edge, the smaller ones with a soft shadow. Transparent without covers.
    static QImage getTopicImage(const CvTopic *topic, const QSizeF &size);
    // The author text of a notebook title: " (...)" per the linked Dropbox or Evernote account,
    // empty without an author.
    static QString authorSuffix(const CvTopic &topic);

    ui::Button *topicBtn() const { return m_topicBtn.get(); }
    ui::Button *headerBtn() const { return m_headerBtn.get(); }
    ui::View *headerBg() const { return m_headerBg.get(); }
    ui::ImageView *imageView() const { return m_imageView.get(); }
    ui::Label *label() const { return m_label.get(); }
    const QString &topicid() const { return m_topicid; }

    ui::View *hitTest(const QPointF &point, const ui::Event *event) override;

private:
    void pressHeader();
    void cancelPressHeader();
    void openHeader(int arrow);
    void pressTopic();
    void openTopic();

    DigestTableView *m_table = nullptr;
    QString m_topicid;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Button> m_topicBtn;
    std::shared_ptr<ui::View> m_headerBg;
    std::shared_ptr<ui::Button> m_headerBtn;
    std::shared_ptr<ui::Label> m_label;
};
