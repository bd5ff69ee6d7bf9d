#pragma once

#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app/ui/components/dialog_kinds.h"

namespace vf {

// Opens the dialog of that kind on the screens with its properties: its
// result, or none when it was dismissed.
using DialogOpener =
    std::function<QCoro::Task<std::optional<QVariant>>(DialogKind kind, QVariantMap properties)>;

}  // namespace vf
