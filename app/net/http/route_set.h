#pragma once

#include <QString>

#include "app/net/http/router.h"

namespace vf {

// What a route set receives when a server is started: the values it keeps
// for the life of that server.
struct RouteSetup {
    QString alias;
    QString fingerprint;
    int port = 0;
};

// A set of routes of the server (the remote API, the show sessions).
class RouteSet {
  public:
    virtual ~RouteSet() = default;
    virtual void registerRoutes(Router& router, const RouteSetup& setup) = 0;
};

}  // namespace vf
