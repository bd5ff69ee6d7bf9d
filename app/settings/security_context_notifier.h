#pragma once

#include <QObject>

#include "app/base/app_container.h"
#include "app/identity/security_context.h"

namespace vf {

// Holds this device's identity, read once from the settings store.
class SecurityContextNotifier : public QObject {
    Q_OBJECT
  public:
    explicit SecurityContextNotifier(StoredSecurityContext context, QObject* parent = nullptr)
        : QObject(parent), state_(std::move(context)) {}
    const StoredSecurityContext& state() const { return state_; }

  private:
    StoredSecurityContext state_;
};

extern const Provider<SecurityContextNotifier> securityContextProvider;

}  // namespace vf
