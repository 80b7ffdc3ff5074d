#pragma once
// The value model of archived attributes: QVariant trees of these kinds only.
//
//   Null        QVariant() or QVariant::fromValue(nullptr)  (decodes as fromValue(nullptr))
//   Bool        bool
//   Integer     int, uint, qint64, quint64 up to INT64_MAX   (decodes as qint64)
//   Double      double, float                                (decodes as double)
//   String      QString
//   Data        QByteArray
//   Date        QDateTime, valid                             (millisecond precision, decodes UTC)
//   Image       fnd::PngImage
//   Point       QPointF or QPoint                            (decodes as QPointF)
//   Size        QSizeF or QSize                              (decodes as QSizeF)
//   Rect        QRectF or QRect                              (decodes as QRectF)
//   Array       QVariantList, QStringList                    (decodes as QVariantList)
//   Dictionary  QVariantMap, QVariantHash (string keys)      (decodes as QVariantMap)
//
// Anything else is Unsupported: the codec refuses it and the text form marks it.
#include <QVariant>

namespace fnd {

class ArchivedValue
{
public:
    enum class Kind {
        Null,
        Bool,
        Integer,
        Double,
        String,
        Data,
        Date,
        Image,
        Point,
        Size,
        Rect,
        Array,
        Dictionary,
        Unsupported,
    };

    static Kind kindOf(const QVariant &value);
    // The value null decodes to.
    static QVariant null();
    // True when `value` and every value nested in it have a supported kind and nesting stays
    // within `maxDepth` containers.
    static bool isArchivable(const QVariant &value, int maxDepth = 64);
    // An Array or Dictionary as the list or map it holds (QStringList and QVariantHash converted).
    static QVariantList toList(const QVariant &value);
    static QVariantMap toMap(const QVariant &value);
};

} // namespace fnd
