// Every image name the code asks for resolves to a picture with visible strokes, at both scales it
// is drawn at: a missing one would leave a button empty.
#include "EveryNoteMenuItem.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageTheme.h"
#include "support/SourceScan.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Where the code names a picture.
QList<QRegularExpression> imageForms()
{
    const QString lit = vltest::literalPattern();
    return {
        // ui::Image::imageNamed("name"), with or without QStringLiteral / QString::fromLatin1.
        QRegularExpression(
            QStringLiteral(R"re(\bImage::imageNamed\(\s*(?:QStringLiteral\(|QString::fromLatin1\()?\s*)re")
            + lit),
        // Names in tables and handed to helpers (setSimpleImage, menu rows, pen buttons): our image
        // names end in their pixel size ("trash50", "micro50w", "play60.png").
        QRegularExpression(QStringLiteral(R"re(("[a-z][a-z_]*\d{2,3}w?(?:\.png)?"))re")),
    };
}

// Literals of that shape that are not pictures.
const QStringList kNotPictures { QStringLiteral("base64"), // an encoding
    QStringLiteral("integer16"), QStringLiteral("integer32"), QStringLiteral("integer64") }; // store types

QMap<QString, QString> imageNamesTheCodeAsksFor()
{
    QMap<QString, QString> names = vltest::scanLiterals(vltest::projectSources(VL_SOURCE_DIR), imageForms());
    for (const QString &n : kNotPictures)
        names.remove(n);
    for (const auto &item : vltest::everyNoteMenuItem())
        if (!item.image.isEmpty())
            names.insert(item.image, QStringLiteral("the note menu's items"));
    return names;
}

int inkedPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 64; // a half-strength swatch fill counts
    return n;
}

} // namespace

TEST(ImageNames, EveryImageNameTheCodeAsksForHasAPictureAtBothScales)
{
    const QMap<QString, QString> names = imageNamesTheCodeAsksFor();
    for (const char *known : { "plus50", "loading", "play60.png", "trash50", "micro50w" })
        ASSERT_TRUE(names.contains(QString::fromLatin1(known))) << known;
    QStringList missing;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString &name = it.key();
        const QString where = QStringLiteral("%1 (%2)").arg(name, it.value());
        const ui::Image named = ui::Image::imageNamed(name);
        if (named.isNull()) {
            missing.append(where + QStringLiteral(": no picture"));
            continue;
        }
        // Drawn at the name's size in points, with strokes at 1x and at 2x.
        for (const qreal scale : { 1.0, 2.0 }) {
            const ui::Image drawn = ui::ImageTheme::imageNamed(name, scale);
            const qreal side = ui::ImageTheme::pointSize(name);
            if (ui::ImageTheme::themeIconName(name).isEmpty())
                continue; // a file of the image folder, at its own size
            if (drawn.isNull() || drawn.size() != QSizeF(side, side)
                || inkedPixels(drawn.qimage()) < side * scale)
                missing.append(where + QStringLiteral(": nothing drawn at %1x").arg(scale));
        }
    }
    // The sheet of every picture at 2x, to look at (kept with VL_KEEP_TEST_HOME=1).
    const QStringList all = names.keys();
    constexpr int kCell = 120, kColumns = 8;
    QImage sheet(kCell * kColumns, kCell * int((all.size() + kColumns - 1) / kColumns), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < all.size(); ++i) {
        const QRect cell((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell);
        const ui::Image img = ui::Image::imageNamed(all.at(i)).imageWithTintColor(QColor(0x33, 0x33, 0x33));
        const QSizeF size = img.size() * 2;
        img.drawInRect(
            p, QRectF(cell.center().x() - size.width() / 2, cell.top() + 14, size.width(), size.height()));
        p.drawText(cell.adjusted(2, 0, -2, -4), Qt::AlignHCenter | Qt::AlignBottom, all.at(i));
    }
    p.end();
    const QString sheetPath = QDir::home().filePath("pictures-sheet.png");
    sheet.save(sheetPath);
    std::cout << "picture sheet: " << sheetPath.toStdString() << std::endl;
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " of " << names.size()
                                   << " image names have no picture:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}
