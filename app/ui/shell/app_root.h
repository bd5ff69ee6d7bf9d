#pragma once

namespace vf {

// Where the engine finds the QML module `Vistafold` compiled into libapp,
// and the root view inside it.
inline constexpr char kQmlImportPath[] = "qrc:/qt/qml";
inline constexpr char kAppRootUrl[] = "qrc:/qt/qml/Vistafold/ui/shell/AppRoot.qml";

}  // namespace vf
