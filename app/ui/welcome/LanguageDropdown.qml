import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The welcome's language choice: the chosen language (or, with the system
// language, the one in effect as a hint) and a menu of the 22 languages,
// each with its two-letter badge and its own name.
AppToolButton {
    id: dropdown
    readonly property int shownLocale: WelcomeViewModel.selectedLocale >= 0 ? WelcomeViewModel.selectedLocale : WelcomeViewModel.hintLocale
    readonly property real nameWidth: Math.max(0, dropdown.width - 92)

    // The menu: made on the first click, then kept; its types load once
    // the home page is on screen.
    readonly property url menuSource: Qt.resolvedUrl("LanguageMenu.qml")
    property Menu menu: null

    ToolTip.visible: hovered && !(menu && menu.visible)
    ToolTip.text: Tr.catalog.text("language")
    Accessible.name: Tr.catalog.text("language")
    onClicked: {
        if (!menu)
            menu = menuTypes.createObject(dropdown.menuSource, dropdown) as Menu;
        if (menu)
            menu.open();
    }

    // A plain state layer: the style's ripple spreads past this wide button
    // and stays on the window under the software renderer.
    background: StateLayerBackground {
        control: dropdown
        layerRadius: dropdown.height / 2
    }

    contentItem: RowLayout {
        spacing: 8
        LanguageBadge {
            code: Tr.localeShortCode(dropdown.shownLocale)
        }
        Text {
            Layout.maximumWidth: dropdown.nameWidth
            text: Tr.localeDisplayNames[dropdown.shownLocale] || ""
            color: WelcomeViewModel.selectedLocale >= 0 ? Theme.onSurface : Theme.onSurfaceVariant
            font: Theme.titleMedium
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
        }
        AppIcon {
            name: "arrow_drop_down"
            color: Theme.onSurfaceVariant
        }
        // The rest of the width: the badge, the name and the arrow stay
        // together at the start, 8 apart.
        Item {
            Layout.fillWidth: true
        }
    }

    TypesAhead {
        id: menuTypes
        sources: [dropdown.menuSource]
    }
}
