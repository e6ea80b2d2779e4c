/*
 * Holds the product and version texts as globals and joins them into the longer version, about and
 * title texts. setProductGlobals has to run before these are shown, as several start empty.
 */
#include "core/ProductInfo.h"

QString productTitle = QStringLiteral("Tessaly");
QString productShortName = QStringLiteral("Orvelle");
const QString appVersion = QStringLiteral("0.967");
QString versionSuffix;
const int buildId = 4470;
QString makerName;
QString makerContact;
QString versionText;
QString aboutText;
const QString buildDateText = QStringLiteral("2025-11-26 14:46:11.947827");

namespace {
// The build date in ISO 8601 form with its six fraction digits.
QString buildDateIso()
{
    // Works on a copy; index 10 is the space after the ten-character date.
    QString iso = buildDateText;
    iso[10] = u'T';
    return iso;
}
} // namespace

void setProductGlobals()
{
    productTitle = QStringLiteral("Tessaly");
    productShortName = QStringLiteral("Orvelle");
    makerName = QStringLiteral("The Tessaly developers");
    makerContact = QStringLiteral("Made for people who run their own jukebox.");
    versionSuffix = QStringLiteral("(Beta)");
    // Built after its parts, and before aboutText, which contains it.
    versionText = productTitle + QStringLiteral(" V") + appVersion + versionSuffix
        + QStringLiteral(" (build: ") + QString::number(buildId) + QStringLiteral(") (")
        + buildDateIso() + u')';
    aboutText = QStringLiteral("\n\n") + versionText + u'\n' + makerName + QStringLiteral(" — ")
        + makerContact + QStringLiteral("\n\n");
}

const QString &windowTitleText()
{
    // Computed once: a first call before setProductGlobals would keep a title without the suffix
    // for good.
    static const QString text = productTitle + QStringLiteral(" V") + appVersion + versionSuffix;
    return text;
}
