#pragma once

class QQmlEngine;

namespace vf {

class AppContainer;

// The thumbnails (`ThumbnailService` with its image provider), the selection
// panel (`SelectionPanelModel`), its preview (`SelectionPreviewModel`) and the add-photos dialog
// (`AddPhotosModel`) for the engine, fed from the gallery library.
void installSelection(AppContainer& container, QQmlEngine* engine);

}  // namespace vf
