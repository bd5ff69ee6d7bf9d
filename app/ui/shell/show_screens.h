#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/base/app_container.h"
#include "app/base/late.h"
#include "app/session/show_notice.h"

namespace vf {

class AppScreens;
class IncomingShow;
class LocalShow;
class OutgoingShow;

// What the "Add" action of the empty-selection snack bar runs; the
// selection panel's wiring sets it.
struct AddPhotosAction {
    std::function<void()> run;
};
extern const Provider<AddPhotosAction> addPhotosActionProvider;

// A show's notice in the current language; `name` is the display's,
// `count` the number of photos skipped.
QString showNoticeText(ShowNotice notice, const QString& name, int count);

// The shows on the screens: each notice becomes its snack bar (the empty
// selection's an information bar with "Add", every other an error bar),
// each page a show wants opens.
void connectShowScreens(OutgoingShow& shows, Late<AppScreens> screens,
                        std::shared_ptr<AddPhotosAction> add);
void connectShowScreens(LocalShow& show, Late<AppScreens> screens);
void connectShowScreens(IncomingShow& show, Late<AppScreens> screens);

}  // namespace vf
