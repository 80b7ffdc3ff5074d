#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = { name, nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    QTextDocument doc;
    if (rtf::RtfReader::read(QByteArray(reinterpret_cast<const char *>(data), int(size)), &doc)) {
        QTextDocument again;
        rtf::RtfReader::read(rtf::RtfWriter::write(doc), &again);
        if (again.toPlainText() != doc.toPlainText())
            std::abort();
    }
    return 0;
}
