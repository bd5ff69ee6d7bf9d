#include "app/desktop/window_geometry.h"

#include <algorithm>
#include <cmath>

#include "app/base/json_readers.h"
#include "app/settings/persistence_service.h"

namespace vf {

namespace {

inline const QString kLegacyX = QStringLiteral("window_pos_x");
inline const QString kLegacyY = QStringLiteral("window_pos_y");
inline const QString kLegacyWidth = QStringLiteral("window_width");
inline const QString kLegacyHeight = QStringLiteral("window_height");

int logicalPixels(double value) {
    return static_cast<int>(std::lround(value));
}

std::optional<double> numberOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->get<double>();
}

std::optional<WindowDimensions> readStoredJson(const PersistenceService& persistence) {
    const std::optional<QString> text = persistence.readWindowDimensions();
    if (!text) {
        return std::nullopt;
    }
    std::optional<Json> json;
    try {
        json = parseJson(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto x = numberOf(*json, "x");
    const auto y = numberOf(*json, "y");
    const auto width = numberOf(*json, "width");
    const auto height = numberOf(*json, "height");
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    return WindowDimensions{QSize(logicalPixels(*width), logicalPixels(*height)),
                            QPoint(logicalPixels(*x), logicalPixels(*y))};
}

WindowDimensions readLegacyKeys(const PersistenceService& persistence) {
    WindowDimensions dimensions;
    const auto width = persistence.readDouble(kLegacyWidth);
    const auto height = persistence.readDouble(kLegacyHeight);
    if (width && height) {
        dimensions.size = QSize(logicalPixels(*width), logicalPixels(*height));
    }
    const auto x = persistence.readDouble(kLegacyX);
    const auto y = persistence.readDouble(kLegacyY);
    if (x && y) {
        dimensions.position = QPoint(logicalPixels(*x), logicalPixels(*y));
    }
    return dimensions;
}

}  // namespace

WindowDimensions readWindowDimensions(const PersistenceService& persistence) {
    if (std::optional<WindowDimensions> stored = readStoredJson(persistence)) {
        return *stored;
    }
    return readLegacyKeys(persistence);
}

QString windowDimensionsJson(QPoint position, QSize size) {
    Json json = Json::object();
    json["x"] = static_cast<double>(position.x());
    json["y"] = static_cast<double>(position.y());
    json["width"] = static_cast<double>(size.width());
    json["height"] = static_cast<double>(size.height());
    return QString::fromStdString(json.dump());
}

bool liesOnDisplay(const std::optional<QPoint>& point, const QList<DisplayInfo>& displays) {
    if (!point) {
        return false;
    }
    return std::any_of(displays.begin(), displays.end(), [&point](const DisplayInfo& display) {
        const QPoint origin = display.visiblePosition.value_or(QPoint(0, 0));
        const QSize size = display.visibleSize.value_or(display.size);
        return point->x() >= origin.x() && point->y() >= origin.y() &&
               point->x() < origin.x() + size.width() && point->y() < origin.y() + size.height();
    });
}

QSize defaultWindowSize(const DisplayInfo& primary) {
    const QSize area = primary.visibleSize.value_or(primary.size);
    return QSize(std::max(kMinimumWindowSize.width(),
                          std::min(area.width(), kLargestDefaultWindowSize.width())),
                 std::max(kMinimumWindowSize.height(),
                          std::min(area.height(), kLargestDefaultWindowSize.height())));
}

bool WindowGeometryStore::isOnDisplay(const std::optional<QPoint>& point) const {
    return point && liesOnDisplay(point, displays_.all());
}

QCoro::Task<> WindowGeometryStore::saveWindowDimensions(QPoint position, QSize size) {
    co_await persistence_.saveWindowDimensions(windowDimensionsJson(position, size));
}

QCoro::Task<> restoreWindowGeometry(WindowGeometryStore& store, WindowManager& window,
                                    std::function<QCoro::Task<>()> centre) {
    window.setMinimumSize(kMinimumWindowSize);
    const QSize defaultSize = defaultWindowSize(store.displays().primary());
    const WindowDimensions stored = readWindowDimensions(store.persistence());
    if (!window.positionsSupported()) {
        // Nothing to test the position against and no way to place the
        // window: the size alone.
        window.setSize(stored.size.value_or(defaultSize));
        co_return;
    }
    const bool onDisplay = store.isOnDisplay(stored.position);
    window.setSize(onDisplay && stored.size ? *stored.size : defaultSize);
    if (onDisplay) {
        window.setPosition(*stored.position);
        co_return;
    }
    try {
        co_await centre();
    } catch (const std::exception&) {
        // The window stays where the host created it.
    }
}

}  // namespace vf
