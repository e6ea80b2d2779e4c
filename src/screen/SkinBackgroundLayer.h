#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The skin's background picture stretched over the layer, kept as a pixmap of the
// layer's size: decoded again only when the file or the size changes, so a repaint is
// one copy. An empty name or a file that cannot be read paints nothing.
class SkinBackgroundLayer : public QWidget
{
    Q_OBJECT
public:
    explicit SkinBackgroundLayer(QWidget *parent = nullptr);
    ~SkinBackgroundLayer() override;

    void setFile(const QString &file);
    QString file() const { return m_file; }
    const QPixmap &pixmap() const { return m_pixmap; }
    // Drops the decoded picture (the layer's clean-up).
    void release();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void decode();

    QString m_file;
    QPixmap m_pixmap;
    bool m_decoded = false;
};
