/*
 * Turns a spectrum's band layout into a row of text labels. The constructor computes the range of
 * every band, picks the few to be labelled and formats each, keeping the texts in m_texts beside
 * the labels.
 */
#include "screen/BandLabelRow.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int labelFontSize = 12;
const QString enDash = QStringLiteral("–");
} // namespace

std::vector<BandRange> bandFrequencyRanges(int fftLength, int bandCount, int sampleRate)
{
    std::vector<BandRange> ranges;
    if (fftLength <= 0 || bandCount <= 0) {
        return ranges;
    }
    const int bins = fftLength / 2;
    // The product is formed in long long, as a large transform would overflow int. With 512 values
    // at 44100 Hz, bin 1 is 86 Hz and bin 2 is 172 Hz.
    const auto hertz = [&](long long bin) { return int(bin * sampleRate / fftLength); };
    ranges.reserve(std::size_t(bandCount));
    for (int j = 0; j < bandCount; ++j) {
        const auto low = (long long)std::floor(std::pow(double(bins), double(j) / bandCount));
        auto high = (long long)std::floor(std::pow(double(bins), double(j + 1) / bandCount));
        // Narrow low bands would be empty otherwise: with 256 bins and 32 bands, the first four
        // all become bins 1 to 2.
        high = std::min(std::max(high, low + 1), (long long)bins);
        ranges.push_back({ hertz(low), hertz(high) });
    }
    return ranges;
}

QString formatBandRange(int lowHz, int highHz)
{
    if (highHz < 1000) {
        return QString::number(lowHz) + enDash + QString::number(highHz) + QStringLiteral(" Hz");
    }
    return QString::number(lowHz / 1000.0, 'f', 1) + enDash
        + QString::number(highHz / 1000.0, 'f', 1) + QStringLiteral(" kHz");
}

std::vector<int> labelledBands(int bandCount)
{
    std::vector<int> bands;
    if (bandCount < 5) {
        for (int j = 0; j < bandCount; ++j) {
            bands.push_back(j);
        }
        return bands;
    }
    // Eight bands give 0, 2, 4, 6 and 7. Four would give 3 twice, hence the separate case above.
    return { 0, bandCount / 4, bandCount / 2, (3 * bandCount) / 4, bandCount - 1 };
}

BandLabelRow::BandLabelRow(int fftLength, int sampleRate, int bandCount, QWidget *parent)
    : QWidget(parent)
{
    const std::vector<BandRange> ranges = bandFrequencyRanges(fftLength, bandCount, sampleRate);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QFont font = this->font();
    font.setPixelSize(labelFontSize);
    // Uses the ranges actually made, so a band count of zero leaves the row empty.
    const std::vector<int> bands = labelledBands(int(ranges.size()));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const BandRange &range = ranges[std::size_t(bands[i])];
        m_texts << formatBandRange(range.lowHz, range.highHz);
        if (i > 0) {
            row->addStretch(1);
        }
        auto *label = new QLabel(m_texts.back(), this);
        label->setFont(font);
        label->setAlignment(Qt::AlignVCenter);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }
}
