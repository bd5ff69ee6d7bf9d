#pragma once

#include <QQmlEngine>

namespace vf {

// The view model that start-up made for `engine` (a direct child of it), so
// that QML's singleton is that one. An engine that start-up did not prepare
// (a test of one piece) gets a model with nothing behind it.
template <class Model>
Model* engineSingleton(QQmlEngine* engine) {
    auto* model = engine->findChild<Model*>(QString(), Qt::FindDirectChildrenOnly);
    if (!model) {
        model = new Model(typename Model::Parts{}, engine);
    }
    // The engine's child: the engine must not take it as its own.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

}  // namespace vf
