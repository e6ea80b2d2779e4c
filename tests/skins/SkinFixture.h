#pragma once

#include <QImage>
#include <QString>

#include "RecordingPresenter.h"
#include "TestSupport.h"
#include "core/IniDocument.h"

// A fresh application folder with an empty skins folder, the skin globals at their start
// values and a 1920 x 1080 primary display.
class SkinFixture : public AppFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under the application folder (relative path).
    void writeText(const QString &relative, const QString &text);
    void writePng(const QString &relative, int width, int height);
    // A skin file in the skins folder with the [Selection] keys and the extra text.
    void writeSkin(const QString &fileName, const QString &extra = QString());

    static IniDocument document(const QString &text);

    // The notification layer the queue shows on.
    RecordingPresenter presenter;
};
