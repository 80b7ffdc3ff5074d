// Another program for the drag tests under X: a plain Qt window placed at a given spot, above the
// others, that takes drops and prints what they bring, or (with --source) starts a drag when the
// mouse is pressed in it: of a text and a PNG, or with --file of that file's address as a file
// URL, as a file manager offers it. A source is a green box, so that shots show where a drag
// begins. It prints "ready" once its window shows and one "drop ..." or "dragged ..." report; a
// drop target quits after its report, a source waits to be ended.
// Usage: drag_peer X Y WIDTH HEIGHT [--source [--file PATH]]
#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class PeerWindow : public QWidget
{
public:
    PeerWindow(bool source, QString file)
        : m_source(source)
        , m_file(std::move(file))
    {
        setAcceptDrops(!source);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_source)
            QPainter(this).fillRect(rect(), QColor(40, 160, 60));
    }
    void dragEnterEvent(QDragEnterEvent *event) override { takeCopy(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { takeCopy(event); }
    void dropEvent(QDropEvent *event) override
    {
        const QMimeData *mime = event->mimeData();
        const QImage png = QImage::fromData(mime->data("image/png"), "PNG");
        say(QStringLiteral("drop text=%1 png=%2x%3").arg(mime->text()).arg(png.width()).arg(png.height()));
        takeCopy(event);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    void mousePressEvent(QMouseEvent *) override
    {
        if (!m_source)
            return;
        auto *data = new QMimeData;
        if (!m_file.isEmpty()) {
            data->setUrls({ QUrl::fromLocalFile(m_file) });
            auto *drag = new QDrag(this);
            drag->setMimeData(data);
            const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
            say(QStringLiteral("dragged action=%1").arg(int(action)));
            return;
        }
        data->setText(QStringLiteral("from the peer"));
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        data->setData(QStringLiteral("image/png"), bytes);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        // The drop target reads the data after this returns: stay until the test ends us.
        say(QStringLiteral("dragged action=%1").arg(int(action)));
    }

private:
    static void takeCopy(QDropEvent *event)
    {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    bool m_source;
    QString m_file;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const qsizetype file = args.indexOf(QStringLiteral("--file"));
    PeerWindow window(args.contains(QStringLiteral("--source")), file > 0 ? args.value(file + 1) : QString());
    // Placed exactly where the test points, above whatever a window manager does.
    window.setWindowFlags(
        Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            poll.stop();
            say(QStringLiteral("ready"));
        }
    });
    poll.start(20);
    return app.exec();
}
