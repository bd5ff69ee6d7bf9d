#pragma once

#include <QQmlEngine>

namespace vf {

// Logs at WARNING that start-up made no `className` for the engine.
void reportMissingModel(const char* className);

// The view model that start-up made for `engine` (a direct child of it), so
// that QML's singleton is that one. An engine that start-up did not prepare
// (a forgotten wiring, or a test of one piece) gets a model with nothing
// behind it, and the warning names the model.
template <class Model>
Model* engineSingleton(QQmlEngine* engine) {
    auto* model = engine->findChild<Model*>(QString(), Qt::FindDirectChildrenOnly);
    if (!model) {
        reportMissingModel(Model::staticMetaObject.className());
        model = new Model(typename Model::Parts{}, engine);
    }
    // The engine's child: the engine must not take it as its own.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

// The same for the engine of a QML object; null while it has none (not
// yet made by an engine, or made in C++).
template <class Model>
Model* engineSingletonOf(QObject* object) {
    QQmlEngine* engine = qmlEngine(object);
    return engine ? engineSingleton<Model>(engine) : nullptr;
}

}  // namespace vf
