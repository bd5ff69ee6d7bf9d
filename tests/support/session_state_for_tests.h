#pragma once

#include "app/session/gallery_session_notifier.h"

namespace vf {

// Sets a whole session state at once, as the shows never do: a test's
// starting point, or a show replaced or ended behind the code under test.
struct GallerySessionStateForTests {
    static void publish(GallerySessionNotifier& sessions, GallerySessionState state) {
        sessions.publish(std::move(state));
    }
};

namespace test {

inline void publishSessions(GallerySessionNotifier& sessions, GallerySessionState state) {
    GallerySessionStateForTests::publish(sessions, std::move(state));
}

}  // namespace test
}  // namespace vf
