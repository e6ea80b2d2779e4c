#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

// A page that enters over the page it replaces: in one second it fades in from
// transparent and slides up from 1 % of its height below its place, on an ease-in-out
// curve. The replaced page, kept as a picture, shows beneath until the end. Pointer
// input follows the moving page.
class FadeSlideRoute : public QWidget
{
    Q_OBJECT
public:
    static constexpr int transitionMs = 1000;

    FadeSlideRoute(QWidget *page, QPixmap replaced, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    void start();
    bool transitioning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Shows the transition at t (0 to 1) of its run; tests and benchmarks step it.
    void setProgress(double t);
    double pageOpacity() const { return m_opacity; }
    double pageOffset() const { return m_offset; }

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finish();
    void placePage();

    QPointer<QWidget> m_page;
    QPixmap m_replaced;
    QVariantAnimation m_animation;
    QGraphicsOpacityEffect *m_effect = nullptr;
    double m_opacity = 0.0;
    double m_offset = 0.0;
};
