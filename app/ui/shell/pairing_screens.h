#pragma once

#include <QString>

#include <QCoroTask>

#include "app/base/late.h"
#include "app/net/pairing/pairing.h"

namespace vf {

class AppScreens;

// A pairing notice in the current language.
QString pairingNoticeText(PairingNotice notice, const QString& name, qint64 status);

// The question before an outgoing pairing: a message dialog naming the
// device; true when its button closed it.
QCoro::Task<bool> confirmPairing(Late<AppScreens> screens, Device device);

// The pairing's notices on the screens: the request sent, its approval and
// the wait for it as information snack bars, every failure as an error bar.
void connectPairingScreens(PairingNotifier& pairing, Late<AppScreens> screens);

}  // namespace vf
