// The stored sketch decoder under fuzzing: any bytes read as a sketch and converted for a reader
// must give a list of well-formed actions, never a crash.
#include "drawing/FakeDrawingHost.h"

#include "drawing/PageSketches.h"
#include "platform/uikit/View.h"

#include <QGuiApplication>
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
    static drawingtest::FakeDrawingHost host;
    static ui::View layer(QRectF(0, 0, 600, 1600));
    const QVariantList sketch = PageSketches::decode(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QVariant &action : sketch)
        if (!PageSketches::isWellFormed(action.toMap()))
            std::abort();
    PageSketches::toLayer(sketch, host, layer);
    return 0;
}
