/*
 * Defines the one shared instance of each loaded-skin model, turns border styles into text, and
 * lets tests put the models back to their start values.
 */
#include "skins/SkinModels.h"

#include "core/StartValues.h"

QList<SkinIcon> skinIcons;
QList<SkinSound> actionSounds;
std::map<int, std::unique_ptr<Observable<QString>>> iconImages;
FontSettings fontSettings;
TitleStripsSettings titleStripsSettings;
StripGridSettings stripGridSettings;
QList<DisplayDefinition> displayDefinitions;

QString borderStyleName(BorderStyleType style)
{
    switch (style) {
    case BorderStyleType::marchingants:
        return QStringLiteral("marchingants");
    case BorderStyleType::rainbow:
        return QStringLiteral("rainbow");
    case BorderStyleType::rainbowants:
        return QStringLiteral("rainbowants");
    case BorderStyleType::rainbowthrob:
        return QStringLiteral("rainbowthrob");
    case BorderStyleType::solid:
        return QStringLiteral("solid");
    case BorderStyleType::throb:
        return QStringLiteral("throb");
    case BorderStyleType::throbsquare:
        return QStringLiteral("throbsquare");
    case BorderStyleType::none:
        return QStringLiteral("none");
    }
    // Reached only by a value outside the enumerators, such as a cast integer, which then reads as
    // "none".
    return QStringLiteral("none");
}

QString borderStyleText(BorderStyleType style)
{
    return QStringLiteral("BorderStyleType.") + borderStyleName(style);
}

namespace {

// Must stay below the models: globals in one source file are initialised in order of definition,
// so they already hold their defaults here.
const StartValues startValues { skinIcons, actionSounds, fontSettings, titleStripsSettings,
    stripGridSettings, displayDefinitions };

} // namespace

void resetSkinModelsForTesting()
{
    startValues.restore();
    // The map owns its holders through unique_ptr and cannot be copied, so it is emptied instead
    // of restored; pointers to the holders dangle afterwards.
    iconImages.clear();
}
