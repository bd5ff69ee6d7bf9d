#pragma once

#include <QCoroTask>
#include <memory>

#include "app/core/app_container.h"

namespace vf {

// Typed access to the settings store.
class PersistenceService {
public:
    virtual ~PersistenceService() = default;
};

// Opens the settings store and writes the first-start values.
QCoro::Task<std::shared_ptr<PersistenceService>> initPersistence();

extern const Provider<PersistenceService> persistenceProvider;  // start-up value only

}  // namespace vf
