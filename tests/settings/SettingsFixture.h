#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/KeyBindings.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"

// A fresh application folder with every settings global at its start value.
class SettingsTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        resetAll();
        // The section loaders resolve colours through the registry that loadSettings builds.
        ensureColorRegistry();
    }
    void TearDown() override
    {
        resetAll();
        AppFolderTest::TearDown();
    }
    static void resetAll()
    {
        paletteSwatchesFilename = QStringLiteral("ColourSwatches.html");
        paletteExportPath.clear();
    }

    static IniDocument parse(const QString &text)
    {
        QString error;
        std::optional<IniDocument> document = IniDocument::parse(text, &error);
        EXPECT_TRUE(document.has_value()) << error.toStdString();
        return document.value_or(IniDocument());
    }
};

// One row of a loader table: the section text and what must hold after loading it.
struct LoaderCase
{
    const char *name;
    QString ini;
    std::function<void()> check;
};

// Runs every row against a fresh set of globals; a failing row names itself.
template <typename Loader>
void runLoaderCases(
    const std::vector<LoaderCase> &cases, Loader load, const std::function<void()> &reset)
{
    for (const LoaderCase &row : cases) {
        SCOPED_TRACE(row.name);
        reset();
        QString error;
        std::optional<IniDocument> document = IniDocument::parse(row.ini, &error);
        ASSERT_TRUE(document.has_value()) << error.toStdString();
        load(*document);
        row.check();
    }
}
