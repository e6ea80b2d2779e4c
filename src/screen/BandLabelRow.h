#pragma once

#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

// The frequency ranges under the spectrum: a row of labels for some of the bands, the
// first at the left edge and the last at the right edge.

struct BandRange
{
    int lowHz = 0;
    int highHz = 0;
    bool operator==(const BandRange &) const = default;
};

// The ranges of n logarithmic bands spread over the fftLength / 2 bins of a spectrum:
// band j covers bins floor(m^(j/n)) to floor(m^((j+1)/n)) (at least one bin, at most m),
// in whole hertz.
std::vector<BandRange> bandFrequencyRanges(int fftLength, int bandCount, int sampleRate = 44100);
// "86–172 Hz" below 1000 Hz at the top, "1.4–1.6 kHz" otherwise.
QString formatBandRange(int lowHz, int highHz);
// Every band when there are fewer than five, else the first, the quarters and the last.
std::vector<int> labelledBands(int bandCount);

class BandLabelRow : public QWidget
{
    Q_OBJECT
public:
    BandLabelRow(int fftLength, int sampleRate, int bandCount, QWidget *parent = nullptr);

    QStringList labelTexts() const { return m_texts; }

private:
    QStringList m_texts;
};
