/*
 * Creates a new shared `PersistenceService` per call and defines the provider for it.
 */
#include "app/core/persistence_service.h"

namespace vf {

QCoro::Task<std::shared_ptr<PersistenceService>> initPersistence() {
    co_return std::make_shared<PersistenceService>();
}

const Provider<PersistenceService> persistenceProvider{"persistenceProvider", nullptr};

}  // namespace vf
