#pragma once

class QQmlEngine;

namespace vf {

class AppContainer;

// The thumbnails (`Thumbnails` with its image provider), the selection
// panel (`Selection`), its preview (`Preview`) and the add-photos dialog
// (`AddPhotos`) for the engine, fed from the gallery library.
void installSelection(AppContainer& container, QQmlEngine* engine);

}  // namespace vf
