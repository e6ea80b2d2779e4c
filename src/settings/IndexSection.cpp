/*
 * Reads the Index section: the folders with music, whether the media database is updated at start,
 * and the names used for tracks without an artist or album. It only stores and logs these values;
 * no folder is scanned here.
 */
#include "core/FileUtils.h"
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

namespace {

const QString indexTag = korvenTag + QStringLiteral("\tINDEX:\t");
constexpr int songPathCount = 256;

// SongPath, SongPath1 ... SongPath255; SongPath0N stands in for a missing SongPathN
// (and SongPath0 for a missing SongPath).
void applySongPaths(const IniSection &section)
{
    // All 256 numbers are tried, so a gap does not end the list. For n = 0 the keys are SongPath
    // and then SongPath0; for n = 5 they are SongPath5 and then SongPath05. The second is looked
    // up only when the first is missing, not when it is empty.
    for (int n = 0; n < songPathCount; ++n) {
        std::optional<QString> value = section.iniLookup(
            n == 0 ? QStringLiteral("SongPath") : QStringLiteral("SongPath%1").arg(n));
        if (!value) {
            value = section.iniLookup(
                QStringLiteral("SongPath0%1").arg(n == 0 ? QString() : QString::number(n)));
        }
        if (!value) {
            continue;
        }
        const QString path = expandPath(*value).trimmed();
        // Unlike an empty skin name, an empty path takes no place. The logged number is therefore
        // the position in songPaths: with SongPath and SongPath3 set and the list empty before,
        // they are logged as SongPath1 and SongPath2.
        if (path.isEmpty()) {
            continue;
        }
        songPaths << path;
        logAbove(4, indexTag + QStringLiteral("SongPath%1: ").arg(songPaths.size()) + quoted(path));
    }
}

} // namespace

void loadIndexSection(const IniDocument &document)
{
    const IniSection section = document.iniSection(QStringLiteral("Index"));
    auto text = [&](const char *key) { return section.iniLookup(QString::fromLatin1(key)); };

    applySongPaths(section);
    updateIndex = iniBool(text("UpdateIndex"));
    logAtLevel(
        indexTag + QStringLiteral("Update database at system start: ") + flagText(updateIndex), 5);
    logAtLevel(indexTag
            + (updateIndex ? QStringLiteral("Media index database will be updated.")
                           : QStringLiteral("Media index database will NOT be updated (unless "
                                            "database does not previously exist, or is invalid).")),
        4);
    // The defaults replace a missing key only; an entry that is present but empty stays empty.
    defaultAlbum = text("DefaultAlbum").value_or(QStringLiteral("Singles"));
    defaultArtist = text("DefaultArtist").value_or(QStringLiteral("Various Artists"));

    const int maxFolderDepth = iniIntSetting(text("MaxFolderDepth"));
    const int runawayLimiter = iniIntSetting(text("RunawayLimiter"));
    // Both deprecated limits are mentioned in the log only when set above 0, and neither is
    // stored.
    if (maxFolderDepth > 0) {
        logAbove(1,
            korvenTag + QStringLiteral("🙈\tINDEX:\tMax Folder Depth (Deprecated): ")
                + quoted(QString::number(maxFolderDepth)));
    }
    if (runawayLimiter > 0) {
        logAbove(1,
            korvenTag + QStringLiteral("🙈\tINDEX:\tRunaway Limiter (Deprecated): ")
                + quoted(QString::number(runawayLimiter)));
    }
    useID3 = iniBool(text("UseID3"));
    coverArt1 = text("CoverArt1").value_or(QStringLiteral("folder.jpg"));

    logAbove(4,
        indexTag + QStringLiteral("Setting default Track Artist (when none is found) to:\t")
            + quoted(defaultArtist));
    logAbove(4,
        indexTag + QStringLiteral("Setting default Album Title (when none is found) to:\t")
            + quoted(defaultAlbum));
}
