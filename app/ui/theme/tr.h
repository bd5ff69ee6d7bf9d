#pragma once

#include <QObject>
#include <QQmlEngine>

#include "app/i18n/catalog_view.h"
#include "app/i18n/translation_provider.h"

namespace vf {

// `Tr` in QML: the screens read every text through it. The provider itself
// stays free of QML module concerns; this names it to the module.
//
// One TranslationProvider per engine over the process's locale settings,
// owned by the engine.
struct TrForeign {
    Q_GADGET
    QML_FOREIGN(vf::TranslationProvider)
    QML_NAMED_ELEMENT(Tr)
    QML_SINGLETON
  public:
    static TranslationProvider* create(QQmlEngine* engine, QJSEngine* scriptEngine);
};

// The type of `Tr.catalog`; made by the provider only.
struct CatalogViewForeign {
    Q_GADGET
    QML_FOREIGN(vf::CatalogView)
    QML_ANONYMOUS
};

}  // namespace vf
