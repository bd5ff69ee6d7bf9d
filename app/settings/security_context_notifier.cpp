/*
 * Builds the identity holder from the persistence service, so its creation throws when
 * readSecurityContext finds no complete identity.
 */
#include "app/settings/security_context_notifier.h"

#include "app/settings/persistence_service.h"

namespace vf {

const Provider<SecurityContextNotifier> securityContextProvider{
    "securityContextProvider", [](AppContainer& c) {
        return std::make_shared<SecurityContextNotifier>(
            c.read(persistenceProvider).readSecurityContext());
    }};

}  // namespace vf
