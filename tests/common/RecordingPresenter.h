#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QTimer>

#include "models/Snackbar.h"

// A notification layer for tests: records what it is asked to show and keeps it "on
// screen" until the test ends it or the queue closes it.
class RecordingPresenter : public SnackbarPresenter
{
public:
    QRectF bounds = QRectF(0, 0, 1280, 720);
    std::vector<std::pair<SnackbarRequest, QRectF>> shown;
    int closeRequests = 0;
    // Reports a close on the next event-loop turn instead of at once.
    bool closeLater = false;

    QRectF defaultBounds() const override { return bounds; }
    void present(
        const SnackbarRequest &request, QRectF where, std::function<void()> closed) override
    {
        shown.emplace_back(request, where);
        m_closed = std::move(closed);
    }
    void closeCurrent() override
    {
        ++closeRequests;
        auto closed = std::exchange(m_closed, {});
        if (!closed) {
            return;
        }
        if (closeLater) {
            QTimer::singleShot(0, std::move(closed));
        } else {
            closed();
        }
    }
    // The notification on screen ends by itself.
    void finish()
    {
        if (auto closed = std::exchange(m_closed, {})) {
            closed();
        }
    }
    bool onScreen() const { return bool(m_closed); }
    QStringList titles() const
    {
        QStringList list;
        for (const auto &entry : shown) {
            list << entry.first.title.value_or(QStringLiteral("<none>"));
        }
        return list;
    }

private:
    std::function<void()> m_closed;
};
