#include <QApplication>
#include <QTimer>

#include "core/AppFolders.h"
#include "core/Log.h"
#include "core/ProductInfo.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setProductGlobals();
    createAppFolders();
    ensureSkinsFolder();
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
