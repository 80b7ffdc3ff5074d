#include "app/RestartAlert.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void RestartAlert::show(QWidget *window, std::function<void()> quit)
{
    if (m_box) {
        // A second change before the first alert was answered: one alert is enough, and closing
        // the old one must not quit.
        m_box->disconnect();
        m_box->close();
        m_box->deleteLater();
    }
    auto *box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("RestartAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    box->setText(QCoreApplication::translate(
        "Localizable", "Please restart the program for the changes to take effect"));
    box->addButton(QCoreApplication::translate("Localizable", "OKButton"), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    QObject::connect(box, &QMessageBox::finished, box, [quit = std::move(quit)](int) {
        if (quit)
            quit();
    });
    m_box = box;
    box->open();
}

QMessageBox *RestartAlert::current() const
{
    return m_box.data();
}
