#include "notebook/DigestTableView.h"

DigestTableView::DigestTableView(const QRectF &frame)
    : ui::TableView(frame)
{
}
