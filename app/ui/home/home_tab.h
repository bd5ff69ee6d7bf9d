#pragma once

#include <QObject>
#include <QString>

#include "app/base/app_container.h"

namespace vf {

// The five destinations of the home page, in their order (index 0 to 4).
enum class HomeTab { show, recent, devices, settings, about };

inline constexpr int kHomeTabCount = 5;

// "HomeTab.show" and so on.
QString homeTabText(HomeTab tab);
// The catalog key of the destination's label ("Show", "Recent", ...).
QString homeTabLabelKey(HomeTab tab);
// The destination of an index, or none outside 0 to 4.
std::optional<HomeTab> homeTabAt(int index);

// The home page's current destination, for the whole application.
class HomeTabNotifier : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    HomeTab state() const { return tab_; }
    // Replaces the destination; nothing else happens.
    void setHomeTab(HomeTab tab);
    bool isRecentTabSelected() const { return tab_ == HomeTab::recent; }

  signals:
    void changed();

  private:
    HomeTab tab_ = HomeTab::show;
};

extern const Provider<HomeTabNotifier> homeTabProvider;

}  // namespace vf
