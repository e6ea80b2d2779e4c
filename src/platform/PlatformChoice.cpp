/*
 * Names xcb as Qt's platform when QT_QPA_PLATFORM is unset or empty.
 */
#include "platform/PlatformChoice.h"

#include <QByteArray>
#include <QtGlobal>

void preferX11Platform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
    }
}
