// Another program for the journeys: a small plain Qt window, placed where the journey says, that
// starts a drag of a file (its address as a file URL, as a file manager offers it) when the mouse
// is pressed in it. It prints "ready" once its window shows and "dragged action=N" when the drag
// ends, then waits to be ended.
// Usage: outside_drag_source X Y WIDTH HEIGHT FILE
#include <QApplication>
#include <QDrag>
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

class SourceWindow : public QWidget
{
public:
    explicit SourceWindow(QString path)
        : m_path(std::move(path))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A green box the journey's shots show where the drag begins.
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 160, 60));
    }
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(m_path) });
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        say(QStringLiteral("dragged action=%1").arg(int(action)));
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    SourceWindow window(args[5]);
    // Placed exactly where the journey points, above the application's window.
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
