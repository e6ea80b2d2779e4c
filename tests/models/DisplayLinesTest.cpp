// Several display lines written at once end as the same writes one by one do: the same
// texts, the same log lines, the display told once.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "TestSupport.h"
#include "models/DisplayLines.h"

namespace {

class DisplayLinesTest : public AppFolderTest
{
protected:
};

TEST_F(DisplayLinesTest, LinesWrittenAtOnceEndAsWrittenOneByOne)
{
    // Lines 2 to 6 of a display of five: line 6 is dropped with its warning; "null" clears.
    const QList<std::optional<QString>> texts = { QStringLiteral("7: song"),
        QStringLiteral("Album"), QStringLiteral("null"), std::nullopt, QStringLiteral("beyond") };
    openLog(5);
    const auto run = [&](bool atOnce) {
        resetDisplayLinesForTesting();
        const qsizetype logBefore = logText().size();
        setDisplayLineCounts(5, 3);
        updateDisplayLine(1, 4, QStringLiteral("old title"));
        int told = 0;
        Subscription listening = displayLines(1).subscribe([&](const QStringList &) { ++told; });
        if (atOnce) {
            updateDisplayLines(1, 2, texts);
        } else {
            for (qsizetype i = 0; i < texts.size(); ++i) {
                updateDisplayLine(1, 2 + int(i), texts[i]);
            }
        }
        listening.reset();
        QString log = logText().mid(logBefore);
        log.remove(QRegularExpression(QStringLiteral("^\\S+ \\S+: "),
            QRegularExpression::MultilineOption)); // the time stamps
        return std::tuple(displayLines(1).value(), log, told);
    };
    const auto [oneByOne, oneByOneLog, toldOneByOne] = run(false);
    const auto [atOnce, atOnceLog, toldAtOnce] = run(true);
    EXPECT_EQ(atOnce, oneByOne);
    EXPECT_EQ(atOnce.value(1), QStringLiteral("7: song"));
    EXPECT_EQ(atOnce.value(3), QString());
    EXPECT_EQ(atOnceLog, oneByOneLog);
    EXPECT_TRUE(atOnceLog.contains("Line#:\t6")) << atOnceLog.toStdString();
    EXPECT_GT(toldOneByOne, 1);
    EXPECT_EQ(toldAtOnce, 1);

    // Displays 3 and 4 take their first entry, as one by one.
    updateDisplayLines(3, 1, { QStringLiteral("A1") });
    EXPECT_EQ(displayLines(3).value().value(0), QStringLiteral("A1"));
}

} // namespace
