#pragma once

// The parts of the objects that join several layers, each filled here from
// the container, and the late reads of the container that they hold.

#include "app/base/app_container.h"
#include "app/base/late.h"
#include "app/desktop/show_endings.h"
#include "app/gallery/renditions/slide_downloads.h"
#include "app/net/api/remote_api_routes.h"
#include "app/net/discovery/peer_probe_client.h"
#include "app/net/server/server_context.h"
#include "app/session/incoming_show.h"
#include "app/session/local_show.h"
#include "app/session/outgoing_show.h"
#include "app/session/show_resources.h"

namespace vf {

class AppScreens;

// A part read from the container each time it is used.
template <class T>
Late<T> lateRead(AppContainer& container, const Provider<T>& provider) {
    return [c = &container, p = &provider] { return c->readShared(*p); };
}

// The screens as the layers below them may ask about them, read on use.
ViewContext viewContextOf(AppContainer& container);
// The same of the screens `screens` gives.
ViewContext viewContextOf(Late<AppScreens> screens);
// The window part of the screens, read on use.
Late<WindowPort> windowOf(AppContainer& container);
// Each show's notices and pages on the screens of the container.
void presentShow(AppContainer& container, IncomingShow& show);
void presentShow(AppContainer& container, OutgoingShow& shows);
void presentShow(AppContainer& container, LocalShow& show);

ShowResources::Parts showResourcesParts(AppContainer& container);
// The shared resources come from showResourcesProvider.
IncomingShow::Parts incomingShowParts(AppContainer& container);
OutgoingShow::Parts outgoingShowParts(AppContainer& container);
LocalShow::Parts localShowParts(AppContainer& container);
SlideDownloads::Parts slideDownloadsParts(AppContainer& container);
// The downloads on those parts, following the display side's new orders and
// the release of the shows' resources.
std::shared_ptr<SlideDownloads> makeSlideDownloads(AppContainer& container);
SessionShowEndings::Parts showEndingsParts(AppContainer& container);
ServerContext::Parts serverParts(AppContainer& container);
RemoteApiRoutes::Parts remoteApiParts(AppContainer& container);
PeerProbeClient::Parts peerProbeClientParts(AppContainer& container);

}  // namespace vf
