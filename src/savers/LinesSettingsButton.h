#pragma once

#include <QToolButton>

// The lines saver's round settings button: it keeps to the bottom-right corner of the
// widget it sits on.
class LinesSettingsButton : public QToolButton
{
    Q_OBJECT
public:
    explicit LinesSettingsButton(QWidget *host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
};
