#include "screen/OptionsMenu.h"

#include <QMessageBox>
#include <QPushButton>

#include "models/ShutdownRequests.h"

QMessageBox *showExitConfirmation(QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("confirmExit"));
    box->setWindowTitle(QStringLiteral("Confirm Exit"));
    box->setText(QStringLiteral("Are you sure you want to exit?"));
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *exit = box->addButton(QStringLiteral("Exit"), QMessageBox::AcceptRole);
    QObject::connect(exit, &QPushButton::clicked, box, [] {
        requestAppShutdown(ShutdownRequest::confirmedExit);
    });
    box->open();
    return box;
}
