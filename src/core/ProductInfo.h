#pragma once

#include <QDateTime>
#include <QString>

// Product and version texts, set once at the start of the start-up sequence.
extern QString productTitle;
extern QString productShortName;
extern const QString appVersion;
extern QString versionSuffix;
extern const int buildId;
extern QString makerName;
extern QString makerContact;
extern QString versionText;
extern QString aboutText;

// The build time stamp, kept as its text: it carries microseconds, which QDateTime cannot.
extern const QString buildDateText;

void setProductGlobals();
// productTitle + " V" + appVersion + versionSuffix, computed at its first use.
const QString &windowTitleText();
