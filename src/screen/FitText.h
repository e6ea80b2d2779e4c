#pragma once

#include <functional>
#include <vector>

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Texts that fit their box: bold, wrapped at word boundaries (a word wider than the box
// is broken), shrunk from their size in steps of 1 down to a minimum, and cut with an
// ellipsis after their last line when even the minimum does not fit. Layouts are cached,
// so a text seen before costs a lookup.

struct FitTextStyle
{
    QString family;
    int maxSize = 20; // pixels
    int minSize = 4;
    int maxLines = 0; // 0: no limit
    bool operator==(const FitTextStyle &) const = default;
};

struct FittedText
{
    int pixelSize = 0;
    QStringList lines;
    double lineHeight = 0.0;
    bool fits = true; // false: cut at the minimum size
};

// The bold font of a family at a pixel size.
QFont fitFont(const QString &family, int pixelSize);

// The largest size (within the style's range) at which the text fits the box, laid out.
FittedText fitText(const QString &text, const FitTextStyle &style, const QSizeF &box);
// The text laid out at one size, cut to the lines the style and the box allow.
FittedText layoutTextAt(
    const QString &text, const FitTextStyle &style, const QSizeF &box, int pixelSize);

// Texts drawn at one common size: the largest at which every member fits its own box.
// Members report their own fitted size; when the common size changes every member is
// told, so it draws again.
class TextSizeGroup
{
public:
    using Member = int;
    Member add(std::function<void()> sizeChanged);
    void remove(Member member);
    // The member's own fitted size (0 for a member with nothing to fit).
    void setFit(Member member, int pixelSize);
    // The common size; 0 when no member has a size.
    int size() const { return m_size; }
    // The common size members of these fits would have (a fit of 0 has nothing to fit).
    static int commonSize(const std::vector<int> &fits);

private:
    struct Entry
    {
        Member id;
        int fit;
        std::function<void()> sizeChanged;
    };
    void recompute();

    std::vector<Entry> m_members;
    Member m_lastId = 0;
    int m_size = 0;
};
