#include "screen/IconDeck.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/AppFolders.h"
#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "models/IconDeckPlacement.h"
#include "screen/FirstFrame.h"
#include "screen/IconDeckController.h"
#include "screen/IconView.h"
#include "settings/SaverSettings.h"

namespace {

const QString deckTag = QStringLiteral("[ICONDECK]: 📅");

// The deck's box: its fill, at the deck's opacity, under the icons.
class DeckSurface : public QWidget
{
public:
    DeckSurface(IconDeck *deck)
        : QWidget(deck)
        , m_deck(deck)
    {
        setObjectName(QStringLiteral("iconDeckSurface"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor fill = iconDeckColour.value();
        if (fill.alpha() == 0) {
            return;
        }
        QPainter painter(this);
        painter.setOpacity(m_deck->paintedOpacity());
        painter.fillRect(rect(), fill);
    }

private:
    IconDeck *m_deck;
};

// The records as far as the views show them: the on and off state lives in the holders.
QList<SkinIcon> viewRecords(QList<SkinIcon> icons)
{
    for (SkinIcon &icon : icons) {
        icon.isOn = false;
        icon.currentImage.reset();
        icon.filePathOn.clear();
        icon.filePathOff.clear();
    }
    return icons;
}

// One icon's picture, read and decoded on a worker.
struct LoadedPicture
{
    int number = 0;
    QString path; // what the icon's holder is to name: the file, or the blank image
    QImage image; // decoded; null when the bytes are not a picture
    QString readError; // the file exists but cannot be read
};

LoadedPicture loadPicture(int number, QString path)
{
    LoadedPicture picture;
    picture.number = number;
    if (path.isEmpty() || path == blankIconImagePath || !QFileInfo(path).isFile()) {
        picture.path = blankIconImagePath;
        return picture;
    }
    picture.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        picture.readError = file.errorString();
        return picture;
    }
    picture.image = QImage::fromData(file.readAll());
    return picture;
}

} // namespace

IconDeck::IconDeck(QWidget *parent)
    : QWidget(parent)
    , m_fade(fadeMs, [this] { m_surface->update(); })
{
    setObjectName(QStringLiteral("iconDeck"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_surface = new DeckSurface(this);
    m_surface->hide();

    const auto changed = [this] { rebuild(); };
    m_subscriptions.followAll(
        changed, iconDeckGeometry, iconDeckEnabled, iconDeckOpacity, screenSaverReady);
    m_subscriptions.follow(iconDeckColour, [this] { m_surface->update(); });
    rebuild();

    QPointer<IconDeck> self(this);
    afterFirstFrame(this, [self] {
        if (!self) {
            return;
        }
        startDetached(startUp(self), QStringLiteral("The icon deck's start"));
        logAtLevel(deckTag + QStringLiteral(" Initialized."), 5);
    });
}

IconDeck::~IconDeck()
{
    m_subscriptions.clear();
    logAtLevel(deckTag + QStringLiteral("🗑️ Shut down initiated."), 3);
    // While the views exist.
    cleanUp();
    logAtLevel(deckTag + QStringLiteral("🗑️ Resources cleaned up."), 4);
}

QCoro::Task<> IconDeck::startUp(QPointer<IconDeck> deck)
{
    auto ready = mainUiReady().wait();
    co_await ready;
    if (!deck || deck->m_cleanedUp) {
        co_return;
    }
    auto loading = loadIconImages(deck);
    co_await loading;
    if (!deck || deck->m_cleanedUp) {
        co_return;
    }
    deck->m_listListener = iconListChangeNotifier.subscribe([deck](const int &) {
        if (deck) {
            deck->iconListChanged();
        }
    });
    deck->m_ready = true;
    logAtLevel(deckTag + QStringLiteral("🟢 Ready."), 5);
}

void IconDeck::iconListChanged()
{
    logAtLevel(deckTag
            + QStringLiteral(
                "🗃️ [LISTCHANGE]: iconListChangeNotifier triggered — Preloading "
                "icons (Iteration: ")
            + QString::number(iconListChangeNotifier.value()) + QStringLiteral(")."),
        5);
    // A new skin brings new icons: the views follow the list at once.
    rebuild();
    startDetached(
        loadIconImages(QPointer<IconDeck>(this)), QStringLiteral("The icon deck's picture load"));
}

QCoro::Task<> IconDeck::loadIconImages(QPointer<IconDeck> deck)
{
    const int generation = ++deck->m_loadGeneration;
    const auto current = [deck, generation] {
        return deck && !deck->m_cleanedUp && deck->m_loadGeneration == generation;
    };
    // In a later turn of the event loop.
    auto later = delayMs(0);
    co_await later;
    if (!current()) {
        co_return;
    }
    logAtLevel(deckTag + QStringLiteral(" 💾 [PRELOAD]: Updating icon cache..."), 5);
    const QList<SkinIcon> icons = skinIcons;
    std::vector<QFuture<LoadedPicture>> loads;
    loads.reserve(size_t(icons.size()));
    for (const SkinIcon &icon : icons) {
        const QString image = icon.currentImage.value_or(QString());
        const QString path = image.trimmed().isEmpty() ? blankIconImagePath : image;
        loads.push_back(QtConcurrent::run(loadPicture, icon.iconNum, path));
    }
    std::vector<LoadedPicture> loaded;
    for (QFuture<LoadedPicture> &load : loads) {
        LoadedPicture picture = co_await load;
        if (!current()) {
            co_return;
        }
        loaded.push_back(std::move(picture));
    }

    // Every holder and the cache change in one step, so no icon paints in between.
    std::vector<LoadedPicture *> collected;
    for (LoadedPicture &picture : loaded) {
        if (!picture.readError.isEmpty()) {
            logAtLevel(deckTag + QStringLiteral(" 💾 ❗[PRELOAD] Failed to preload ") + picture.path
                    + QStringLiteral(": ") + picture.readError,
                2);
            continue;
        }
        auto &holder = iconImages[picture.number];
        if (!holder) {
            holder = std::make_unique<Observable<QString>>();
        }
        holder->set(picture.path);
        collected.push_back(&picture);
    }
    logAtLevel(deckTag + QStringLiteral(" 💾 [PRELOAD]: Complete."), 5);

    bool precaching = false;
    for (LoadedPicture *picture : collected) {
        if (picture->path == blankIconImagePath || deck->m_precached.contains(picture->path)) {
            continue;
        }
        precaching = true;
        if (picture->image.isNull()) {
            logAtLevel(deckTag
                    + QStringLiteral("🗃️❗[PRECACHE]: Failed to precache an icon: ")
                    + picture->path + QStringLiteral(" is not a picture."),
                2);
        }
        // A picture that cannot be decoded is kept as none: the icon shows the blank image.
        deck->m_precached.emplace(picture->path, std::move(picture->image));
    }
    if (precaching) {
        logAtLevel(deckTag + QStringLiteral("🗃️✅ [PRECACHE]: complete."), 5);
    }
    ++deck->m_loadsCompleted;
    for (const QPointer<IconView> &view : deck->m_views) {
        if (view) {
            view->update();
        }
    }
}

const QImage &IconDeck::blankImage()
{
    if (!m_blankDecoded) {
        m_blankDecoded = true;
        if (const auto bytes = loadAssetBytes(QStringLiteral("assets/images/blank.png"))) {
            m_blank = QImage::fromData(*bytes);
        }
    }
    return m_blank;
}

const QImage *IconDeck::iconImage(const QString &path)
{
    if (path.isEmpty()) {
        return nullptr;
    }
    if (path == blankIconImagePath) {
        return &blankImage();
    }
    auto found = m_precached.find(path);
    if (found == m_precached.end()) {
        // A picture switched on before any load reached it (a message of a new skin).
        found = m_precached.emplace(path, loadPicture(0, path).image).first;
    }
    return found->second.isNull() ? &blankImage() : &found->second;
}

QRect IconDeck::deckRect() const { return m_surface->geometry(); }

std::vector<IconView *> IconDeck::iconViews() const
{
    std::vector<IconView *> views;
    for (const QPointer<IconView> &view : m_views) {
        if (view) {
            views.push_back(view);
        }
    }
    return views;
}

IconView *IconDeck::iconView(int number) const
{
    for (IconView *view : iconViews()) {
        if (view->number() == number) {
            return view;
        }
    }
    return nullptr;
}

void IconDeck::resizeEvent(QResizeEvent *) { rebuild(); }

void IconDeck::rebuild()
{
    const bool wasShowing = m_showing;
    m_showing = false;
    if (m_cleanedUp || homeDisposing || !iconDeckEnabled.value() || screenSaverReady.value()) {
        m_surface->hide();
        return;
    }
    const IconDeckGeometry geometry = iconDeckGeometry.value();
    const double opacity = iconDeckOpacity.value();
    logAtLevel(5, [&] {
        return QStringList {
            deckTag + QStringLiteral(" Building deck:\t") + describeRect(geometry.rect) + u' ',
            deckTag + QStringLiteral(" Opacity: ") + QString::number(opacity)
                + QStringLiteral("\tScale: ") + QString::number(geometry.scaleAcross)
                + QStringLiteral(", ") + QString::number(geometry.scaleDown),
        };
    });
    // The wallpaper area already leaves the title bar's height free in a window.
    m_surface->setGeometry(QRect(0, 0, std::max(0, qRound(geometry.rect.width())),
        std::max(0, qRound(geometry.rect.height()))));
    if (wasShowing) {
        m_fade.fadeTo(opacity);
    } else {
        m_fade.jumpTo(opacity);
    }
    syncViews();
    for (const QPointer<IconView> &view : m_views) {
        if (view) {
            view->place(geometry);
        }
    }
    m_surface->show();
    m_surface->update();
    m_showing = true;
}

void IconDeck::syncViews()
{
    QList<SkinIcon> records = viewRecords(skinIcons);
    if (records == m_builtFrom && m_views.size() == size_t(records.size())) {
        return;
    }
    dropViews();
    // In list order: a later icon lies above an earlier one.
    for (const SkinIcon &icon : skinIcons) {
        m_views.emplace_back(new IconView(icon, this, m_surface));
    }
    m_builtFrom = std::move(records);
}

void IconDeck::dropViews()
{
    // A tap may be what replaces the views (a skin button) or ends the deck (the exit
    // button): they leave their holders and the screen now and go once their events end.
    for (const QPointer<IconView> &view : m_views) {
        if (view) {
            view->detach();
            view->deleteLater();
        }
    }
    m_views.clear();
}

void IconDeck::cleanUp()
{
    logAtLevel(deckTag + QStringLiteral("🗑️ Cleaning up Icon resources..."), 5);
    m_cleanedUp = true;
    m_listListener.reset();
    ++m_loadGeneration;
    // The views leave their holders before the holders go.
    dropViews();
    m_builtFrom.clear();
    m_surface->hide();
    m_showing = false;
    iconImages.clear();
    m_precached.clear();
    iconDeck().stopFollowingWallpaper();
}
