#pragma once
// Small PDF pages made in the tests, MuPDF's own picture of a page (mutool draw) to compare
// against, and the colour checks the page picture tests share.
#include "base/InterfaceTheme.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FakeAppServices.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>
#include <string>

namespace vltest {

// One page of w x h points with `content` as its content stream and Times-Roman as /F1.
// `pageExtra` joins the page dictionary ("/Rotate 90", "/CropBox [...]"); without a MediaBox in
// mediaBox (empty string) the page has none at all.
QString writePage(const std::string &name, const std::string &content, const std::string &mediaBox,
    const std::string &pageExtra = {});
// A text page: a few lines of black Times-Roman and a black bar, on a w x h page turned by rotate.
QString writeTextPage(const std::string &name, int w, int h, int rotate);
// A copy of `plain` encrypted with the user password "user" and owner "owner" (AES-256); empty
// when qpdf failed.
QString encryptedCopy(const QString &plain, const std::string &name);

// MuPDF's picture of page `page` at `dpi` (its /Rotate applied), or a null image when mutool
// failed.
QImage mutoolDraw(const QString &path, int page, double dpi = 72);

// Share of pixels whose channels differ by more than `threshold` (0..255) between two images of
// one size; 1 when the sizes differ.
double differingShare(const QImage &a, const QImage &b, int threshold = 64);
// Mean absolute channel difference; 255 when the sizes differ.
double meanDifference(const QImage &a, const QImage &b);

// Whether every pixel of `area` is within `tolerance` of `colour` in each channel.
bool allNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 2);

// The Sepia theme's page colour.
inline const QColor kSepiaPage(245, 239, 220);

// Page picture tests: the Default theme before and after each test, a theme to switch to, and the
// shell's services (password map, screen scale) installed.
class ThemedPageTest : public ::testing::Test
{
protected:
    void SetUp() override { useTheme("Default"); }
    void TearDown() override { useTheme("Default"); }
    static void useTheme(const char *name)
    {
        fnd::UserDefaults::standardUserDefaults().setObject(
            QString::fromLatin1(name), InterfaceTheme::kThemeKey);
    }

    FakeAppServices services;
};

} // namespace vltest
