#pragma once
// The question side laid over a flashcard: a strip of printed frames (a text on a colour, or a
// picture), one of them shown. A stand-in until flashcard review's flip animation is built: it
// draws its current frame flat, without the folding pages.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

class FlipView : public ui::View
{
public:
    // One printed frame: its text (may be empty) or picture (may be null), on its colours.
    struct Frame
    {
        QString text;
        QImage image;
        QColor background;
        QColor textColor;
    };

    FlipView(int animationType, const QRectF &frame);

    // Text settings of the frames printed from now on.
    void setFont(const QString &name) { m_fontName = name; }
    void setFontSize(qreal size) { m_fontSize = size; }
    void setFontAlignment(const QString &alignment) { m_alignment = alignment; }
    void setTextTruncationMode(int mode) { m_truncation = mode; }
    void setTextOffset(const QPointF &offset) { m_textOffset = offset; }
    QString fontName() const { return m_fontName; }
    qreal fontSize() const { return m_fontSize; }
    QPointF textOffset() const { return m_textOffset; }

    // Appends a frame showing `text` (empty: none) or `image` (null: none; its pixels are read
    // from its top-left corner at the image's device pixel ratio) on `background`, and shows it.
    void printText(
        const QString &text, const QImage &image, const QColor &background, const QColor &textColor);
    const QList<Frame> &frames() const { return m_frames; }
    // The shown frame's index (-1 before the first print).
    int currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(int index);

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    int m_animationType;
    QString m_fontName;
    qreal m_fontSize = 17;
    QString m_alignment;
    int m_truncation = 0;
    QPointF m_textOffset;
    QList<Frame> m_frames;
    int m_currentFrame = -1;
};
