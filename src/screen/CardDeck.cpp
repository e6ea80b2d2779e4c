/*
 * Places the card grid on the skin and decides whether it shows. Each followed setting leads to
 * rebuild, which recomputes the scaled rectangle and then either hides the grid and lets the mouse
 * through, or masks the deck to that rectangle and shows the grid. Destruction first cuts the
 * subscriptions, then stops and hides the grid.
 */
#include "screen/CardDeck.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "display/DisplayManager.h"
#include "models/CardDeckPlacement.h"
#include "screen/CardGrid.h"
#include "screen/FocusAnimation.h"
#include "screen/MainLayer.h"
#include "settings/SaverSettings.h"
#include "skins/SkinGlobals.h"

namespace {

const QString deckTag = QStringLiteral("[CARDDECK]: 🗃️");

} // namespace

CardDeck::CardDeck(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cardDeck"));
    setAttribute(Qt::WA_NoSystemBackground);
    cardDeckMounted = true;
    // Created before the subscriptions and the first rebuild, because rebuild uses the grid
    // without a null check.
    m_grid = new CardGrid(this);
    const auto changed = [this] { rebuild(); };
    m_subscriptions.followAll(changed, cardDeckEnabled, cardDeckSize, cardDeckOffset,
        cardDeckColour, cardDeckOpacity, skinScale, screenSaverReady);
    rebuild();
}

CardDeck::~CardDeck()
{
    // Goes first, so that no setting changed during the teardown can call rebuild and show the
    // grid again.
    m_subscriptions.clear();
    // While the grid still exists.
    logAtLevel(deckTag + QStringLiteral("🗑️ Shut down initiated."), 4);
    cleanUp();
    logAtLevel(deckTag + QStringLiteral("🗑️ Resources cleaned up."), 4);
    cardDeckMounted = false;
}

void CardDeck::cleanUp()
{
    logAtLevel(deckTag + QStringLiteral("🗑️ Cleaning up \"Strip Grid\" resources..."), 5);
    if (m_grid) {
        m_grid->focusAnimation()->run(FocusAnimation::Mode::stopped);
        m_grid->hide();
    }
}

QRectF CardDeck::designRect() const { return QRectF(cardDeckOffset.value(), cardDeckSize.value()); }

void CardDeck::rebuild()
{
    const QSizeF size = cardDeckSize.value();
    // Cleared up front, so each early return below leaves the deck reported as not showing.
    m_showing = false;
    if (homeDisposing) {
        m_grid->hide();
        // Lets clicks fall through to the widgets behind while the deck has nothing to hit.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        return;
    }
    if (!cardDeckEnabled.value() || size.isEmpty()) {
        logAtLevel(deckTag + QStringLiteral(" 💢 Hidden or not ready"), 5);
        m_grid->hide();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        return;
    }
    const QRectF design = designRect();
    m_scaledRect = scaledDesignRect(design, skinScale.value());
    logAtLevel(5, [&] {
        return QStringList {
            deckTag + QStringLiteral(" (Original): ") + describeRect(design),
            deckTag + QStringLiteral("🏗️ (Scaled):   ") + describeRect(QRectF(m_scaledRect)),
        };
    });
    // Done before the screen saver check, so the hidden grid already has its new place when the
    // saver ends.
    m_grid->setGeometry(m_scaledRect);
    // Offstage while a screen saver shows: neither painted nor hit.
    if (screenSaverReady.value()) {
        m_grid->hide();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        return;
    }
    setMask(QRegion(m_scaledRect));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_grid->show();
    m_showing = true;
}
