#pragma once

#include <functional>
#include <memory>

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

// The notifier's local dispatch, as the slideshow screens' services take
// it (the composition root gives them the same).
inline std::function<void(const QString&, const Json&)> localDispatchOf(
    std::shared_ptr<GallerySessionNotifier> sessions) {
    return [sessions = std::move(sessions)](const QString& action, const Json& value) {
        sessions->dispatchLocalCommand(action, value);
    };
}

}  // namespace test
}  // namespace vf
