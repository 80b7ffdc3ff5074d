#pragma once
// A transparent widget over the host widget and its native overlays that paints the views marked
// to paint above native widgets. Its mask is the area those views cover, so elsewhere input goes
// through to what lies below; input it takes is handed to the host widget's dispatcher.
// Thread contract: main thread only.
#include <QWidget>

namespace ui {

class HostWidget;

class UpperPlaneWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpperPlaneWidget(HostWidget *host);

    // Recomputes the covered area from the tree; hides itself when nothing is covered.
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    HostWidget *m_host;
};

} // namespace ui
