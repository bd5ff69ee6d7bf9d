#pragma once

#include <QCoroTask>
#include <QString>

#include "app/settings/persistence_service.h"

namespace vf::test {

// Language hooks for a settings service that leave the language alone.
inline LocaleHooks noLocale() {
    return LocaleHooks{[](QString) -> QCoro::Task<> { co_return; },
                       []() -> QCoro::Task<> { co_return; },
                       [](AppLocale) -> QCoro::Task<> { co_return; }};
}

}  // namespace vf::test
