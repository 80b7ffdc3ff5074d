// The reader's selection actions over a text document in the engine: copying text and pictures,
// reading aloud with and without a language sample, the drag's data and start, the highlights that
// go on to a comment or a recording, and the popover editor's copy and paste of the focus note.
#include "reader/MenuFixture.h"
#include "reader/ReaderDocument.h"

#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/AlertController.h"
#include "reader/FocusNote.h"
#include "reader/PageSelection.h"
#include "reader/SelectionCommands.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// A page of Courier 5 lines (3 points a character) starting at x 20: a line above the test lines,
// then one line of each length asked for, 14 points apart, from y 360 down.
std::string longLineDocument(const QList<int> &lengths)
{
    // The page names its parent and the page tree names its page, so the tree's object number is
    // reserved first and its content set once the page has a number.
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    // Td puts the first line at y 374 and each T* goes down by the 14 of TL. The first requested
    // length thus lands at 360 and the second at 346.
    std::string content = "BT /F1 5 Tf 20 374 Td 14 TL\n(Neighbour words above) Tj T*\n";
    for (int length : lengths)
        content += "(" + std::string(size_t(length), 'x') + ") Tj T*\n";
    content += "ET";
    const int contents = pdf.add(PdfBuilder::stream("", content));
    const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree)
        + " /MediaBox [0 0 900 400] /Resources << /Font << /F1 " + PdfBuilder::ref(font) + " >> >> /Contents "
        + PdfBuilder::ref(contents) + " >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>"));
}

// Looks the key up as the application does, so the expected text holds in whatever language is
// installed. Without a translation Qt gives back the key itself.
QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

class ActionsTest : public PlatformMenuTest
{
protected:
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave its alert up. Index -1 is no button's,
        // so closing it here chooses no answer.
        if (reader->highlightAlert())
            reader->highlightAlert()->dismissWithButtonIndex(-1);
        PlatformMenuTest::TearDown();
    }
    // An absent alert gives an empty string, so a comparison with it fails with a readable message
    // instead of following a null pointer.
    QString alertMessage() const
    {
        return reader->highlightAlert() ? reader->highlightAlert()->message() : QString();
    }
};

} // namespace

TEST_F(ActionsTest, CopiedTextLosesTheLineBreaksAtItsEndsAndAnAreaCopiesAPicture)
{
    // The last argument chooses the kind of selection: true for text between the two points, false
    // for the rectangle they span. The y of these points grows upwards, so 751 is a line below 764
    // and the copied text has a break in it.
    ASSERT_TRUE(select({ 56, 764 }, { 60, 751 }, true)) << "the reader makes no selection from a request";
    ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
    reader->performMenuAction("copy:", {});
    const QString copied = pasteboard->string();
    EXPECT_TRUE(copied.startsWith("Page 1 line 1")) << copied.toStdString();
    EXPECT_TRUE(copied.contains('\n')) << "a line break inside the selection stays";
    EXPECT_EQ(copied, copied.trimmed()) << "no white space or line break at either end";

    ASSERT_TRUE(select({ 50, 775 }, { 400, 700 }, false));
    reader->performMenuAction("copy:", {});
    const QByteArray png = pasteboard->dataForPasteboardType(ui::PasteboardType::kPNG);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n")) << "the rendered area as PNG data";
    // The signature covers just the first eight bytes; decoding shows that a whole picture
    // follows.
    EXPECT_FALSE(QImage::fromData(png).isNull());
}

TEST_F(ActionsTest, CopyAndSpeechSayTheSelectionIsEmptyAndDoNothingWithoutOne)
{
    for (const char *action : { "copy:", "speechText:" }) {
        SCOPED_TRACE(action);
        // Two states are told apart here. A selection without pieces is present but empty and
        // brings the alert; a null selection, set further down, is absent and the action stays
        // silent.
        reader->pageSelection().setPdfSelectionPieces({}, true);
        // A marker: finding it unchanged at the end of the round shows that neither the empty nor
        // the absent selection wrote to the pasteboard.
        ui::Pasteboard::generalPasteboard()->setString("before");
        ASSERT_TRUE(reader->performMenuAction(QString::fromLatin1(action), {}));
        EXPECT_EQ(alertMessage(), localized("SelectionEmpty"));
        // The first alert has to be gone before the second half, or the check for no alert there
        // would meet this one.
        reader->highlightAlert()->dismissWithButtonIndex(0);
        EXPECT_EQ(reader->highlightAlert(), nullptr);

        reader->pageSelection().setPDFSelection(nullptr, true);
        ASSERT_FALSE(reader->pdfSelectionLst().has_value());
        reader->performMenuAction(QString::fromLatin1(action), {});
        EXPECT_EQ(reader->highlightAlert(), nullptr) << "no selection at all: no alert";
        EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "before");
    }
    EXPECT_TRUE(host.actions.isEmpty()) << "nothing was read aloud";
}

TEST_F(ActionsTest, OneLineOfUpTo255CharactersIsReadWithTheTextAroundItAsLanguageSample)
{
    const QString path = QString::fromStdString(makeTempDir("speech")) + QStringLiteral("/lines.pdf");
    ASSERT_TRUE(PdfBuilder::writeFile(path.toStdString(), longLineDocument({ 255, 256 })));
    // The bridge is a local that owns the document behind the handle given to the reader, so the
    // fixture's handle must be back in place before this test returns.
    Bridge lines(path.toStdString());
    reader->document().setHandle(lines.handle);
    struct Case
    {
        const char *why;
        // The points sit 1 above the baseline, inside the first and last characters. The 255
        // characters reach from x 20 to 785, so 783 falls in the last one (782 to 785); the 256
        // reach 788, so 786 falls in theirs (785 to 788).
        QPointF from, to;
        bool sampled;
    };
    // Baselines: 360 (255 characters) and 346 (256); a character is 3 points wide from x 20.
    const Case cases[] = {
        { "255 characters on one line: widened sample", { 21, 361 }, { 783, 361 }, true },
        { "256 characters: no sample", { 21, 347 }, { 786, 347 }, false },
        { "two lines: no sample", { 21, 361 }, { 60, 347 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The host gathers requests across cases, so it is emptied for the count of one below to
        // mean this case's request.
        host.actions.clear();
        ASSERT_TRUE(select(c.from, c.to, true)) << "the reader makes no selection from a request";
        reader->performMenuAction("speechText:", {});
        ASSERT_EQ(host.actions.size(), 1);
        const QString asked = host.actions.first();
        EXPECT_TRUE(asked.startsWith("playText xxx")) << asked.toStdString();
        // The bar parts the text to be read from its language sample. The document's own text
        // contains no bar, so finding one means that a sample was sent.
        EXPECT_EQ(asked.contains('|'), c.sampled) << asked.toStdString();
        if (c.sampled) {
            // section from index 1 takes what follows the first bar, which is the sample alone.
            // The words looked for stand at y 374, 14 above the line being read.
            EXPECT_TRUE(asked.section('|', 1).contains("Neighbour")) << "the line above is within 100 units";
        }
    }
    // The selection was made in the temporary document, so it is dropped before the reader goes
    // back to the fixture's.
    reader->pageSelection().setPDFSelection(nullptr, true);
    reader->document().setHandle(m_bridge->handle);
}

TEST_F(ActionsTest, SelectionDataIsTextForTextAndPictureWithTextForAnArea)
{
    reader->pageSelection().setPdfSelectionPieces({}, true);
    EXPECT_TRUE(reader->selectionData().isEmpty()) << "an empty selection hands nothing to a drag";
    EXPECT_TRUE(reader->selectionCommands().isSelectionEmpty());

    ASSERT_TRUE(select({ 56, 764 }, { 200, 764 }, true)) << "the reader makes no selection from a request";
    QVariantMap data = reader->selectionData();
    EXPECT_EQ(data.keys(), QStringList { "selectionText" });
    EXPECT_TRUE(data.value("selectionText").toString().startsWith("Page 1 line 1"));

    ASSERT_TRUE(select({ 50, 775 }, { 400, 700 }, false));
    data = reader->selectionData();
    // QVariantMap keeps its keys sorted, so the image comes before the text however the two were
    // inserted.
    EXPECT_EQ(data.keys(), QStringList({ "selectionImage", "selectionText" }));
    EXPECT_FALSE(data.value("selectionImage").value<QImage>().isNull());
    EXPECT_TRUE(data.value("selectionText").toString().contains("line 1"));

    // The area selection is still set at this point; taking the document away is enough to make
    // the commands treat it as empty.
    reader->document().setHandle(nullptr);
    EXPECT_TRUE(reader->selectionCommands().isSelectionEmpty()) << "no open book";
    reader->document().setHandle(m_bridge->handle);
}

TEST_F(ActionsTest, DragCopiesThenStartsAtTheMenuPointInWindowCoordinatesAndShareHandsTheItem)
{
    ASSERT_TRUE(select({ 56, 764 }, { 200, 764 }, true)) << "the reader makes no selection from a request";
    // Both names are logged from the start, so the check after the drag also shows that dragging
    // shares nothing.
    MenuLog log({ "CreateDraggingAtPoint", "ShareNote" });
    reader->performMenuAction("dragDrop:", {});
    ASSERT_EQ(log.names(), QStringList { "CreateDraggingAtPoint" });
    EXPECT_EQ(log.posts.first().sender, static_cast<const void *>(reader.get()));
    bool atTop = false;
    // The point is worked out from the selection in the reader view's coordinates and then
    // converted with a null target, which stands for the window. atTop is an output the call
    // requires and this test does not use.
    const QPointF menuPoint = reader->pageSelection().getContextPoint(*reader->pdfSelectionLst(), &atTop);
    EXPECT_EQ(log.last("CreateDraggingAtPoint").value("point").toPointF(),
        readerView->convertPointTo(menuPoint, nullptr));
    EXPECT_TRUE(ui::Pasteboard::generalPasteboard()->string().startsWith("Page 1 line 1")) << "copied first";

    // The second argument travels through the action unchanged and comes out as the notification's
    // sender entry.
    reader->performMenuAction("shareSelection:", QString("button"));
    const QVariantMap shared = log.last("ShareNote");
    ASSERT_EQ(shared.value("items").toList().size(), 1);
    EXPECT_TRUE(shared.value("items").toList().first().toString().startsWith("Page 1 line 1"));
    EXPECT_EQ(shared.value("sender").toString(), "button");
}

TEST_F(ActionsTest, HighlightsGoOnToACommentOrARecordingOnTheNewNote)
{
    ASSERT_TRUE(select({ 56, 764 }, { 200, 764 }, true)) << "the reader makes no selection from a request";
    MenuLog log({ "SwitchNoteLine" });
    reader->performMenuAction("textHighlight:", {});
    ASSERT_NE(reader->focusNote(), nullptr);
    ASSERT_EQ(log.names(), QStringList { "SwitchNoteLine" }) << "a new comment under it: the note line opens";
    EXPECT_EQ(log.last("SwitchNoteLine").value("notemode"), 1);
    EXPECT_EQ(log.posts.first().sender, static_cast<const void *>(reader.get()));

    ASSERT_TRUE(select({ 56, 751 }, { 200, 751 }, true));
    bool atTop = false;
    // Asked for before the action, while the selection is as the user made it. The recorder's
    // rectangle is 10 by 10 around this point, hence the 5 subtracted on both axes.
    const QPointF point = reader->pageSelection().getContextPoint(*reader->pdfSelectionLst(), &atTop);
    reader->performMenuAction("audioHighlight:", {});
    ASSERT_NE(reader->focusNote(), nullptr);
    // The note comes into being during the action, so its id can be read only afterwards.
    EXPECT_EQ(host.actions, QStringList { "audioHighlight " + reader->focusNote()->noteid() });
    EXPECT_EQ(host.recorderRect, QRectF(point.x() - 5, point.y() - 5, 10, 10))
        << "at the menu point taken first";
    EXPECT_EQ(host.recorderIndex, -1) << "a new recording";
    EXPECT_NE(host.recorderView, nullptr);
}

TEST_F(ActionsTest, TheFocusNotesContentsAreCopiedAndPastedByThePopoverEditor)
{
    // No note has the focus yet. Copy then sends the host nothing, while paste sends an empty id,
    // which leaves the trailing space in the expected "pasteHighlight ".
    reader->performMenuAction("copyHighlight:", {});
    reader->performMenuAction("pasteHighlight:", {});
    EXPECT_EQ(host.actions, QStringList { "pasteHighlight " }) << "copying needs a note, pasting does not";
    host.actions.clear();
    reader->focus().setNote(storedNote("N1"));
    reader->performMenuAction("copyHighlight:", {});
    reader->performMenuAction("pasteHighlight:", {});
    EXPECT_EQ(host.actions, QStringList({ "copyHighlight N1", "pasteHighlight N1" }));
}
