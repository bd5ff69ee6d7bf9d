#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <QCoroTask>

namespace vf {

// Opens a dialog of the screens (a QML file below app/ui) with its
// properties: its result, or none when it was dismissed.
using DialogOpener =
    std::function<QCoro::Task<std::optional<QVariant>>(QString file, QVariantMap properties)>;

}  // namespace vf
