#include "app/ui/home/home_tab.h"

#include "app/base/name_table.h"

namespace vf {

namespace {

constexpr NameTable<HomeTab, 5> kHomeTabNames{{{{HomeTab::show, "show"},
                                                {HomeTab::recent, "recent"},
                                                {HomeTab::devices, "devices"},
                                                {HomeTab::settings, "settings"},
                                                {HomeTab::about, "about"}}}};

}  // namespace

QString homeTabText(HomeTab tab) {
    return QStringLiteral("HomeTab.") + kHomeTabNames.nameOf(tab);
}

QString homeTabLabelKey(HomeTab tab) {
    // The catalog names each label after its destination.
    return kHomeTabNames.nameOf(tab);
}

std::optional<HomeTab> homeTabAt(int index) {
    if (index < 0 || index >= kHomeTabCount) {
        return std::nullopt;
    }
    return static_cast<HomeTab>(index);
}

void HomeTabNotifier::setHomeTab(HomeTab tab) {
    if (tab_ != tab) {
        tab_ = tab;
        emit changed();
    }
}

const Provider<HomeTabNotifier> homeTabProvider{
    "homeTabProvider", [](AppContainer&) { return std::make_shared<HomeTabNotifier>(); }};

}  // namespace vf
