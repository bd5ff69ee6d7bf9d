import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The welcome's language choice: the chosen language (or, with the system
// language, the one in effect as a hint) and a menu of the 22 languages,
// each with its two-letter badge and its own name.
ToolButton {
    id: dropdown
    readonly property int shownLocale: WelcomeViewModel.selectedLocale >= 0 ? WelcomeViewModel.selectedLocale : WelcomeViewModel.hintLocale
    readonly property real nameWidth: Math.max(0, dropdown.width - 92)

    ToolTip.visible: hovered && !menu.visible
    ToolTip.text: Tr.catalog.text("language")
    Accessible.name: Tr.catalog.text("language")
    onClicked: menu.open()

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

    Menu {
        id: menu
        objectName: "languageMenu"
        y: dropdown.height
        width: Math.max(dropdown.width, 300)
        height: Math.min(implicitHeight, 480)
        // The list scrolls inside the menu with its scroll bar shown.
        contentItem: ListView {
            objectName: "languageMenuList"
            implicitHeight: contentHeight
            model: menu.contentModel
            interactive: contentHeight > height
            clip: true
            currentIndex: menu.currentIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                objectName: "languageMenuScrollBar"
                // Shown while part of the list is out of view.
                policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
        }
        background: Rectangle {
            implicitWidth: 300
            radius: 8
            color: Theme.surfaceContainerHigh
            border.width: 1
            border.color: Theme.outlineVariant
        }

        // Made when the menu opens: the names in their own scripts need
        // the fonts of those scripts, which the start does not.
        Repeater {
            model: menu.visible ? Tr.localeDisplayNames : []
            delegate: MenuItem {
                id: entry
                background: StateLayerBackground {
                    control: entry
                    highlighted: entry.highlighted
                }
                required property int index
                required property string modelData
                highlighted: entry.index === WelcomeViewModel.selectedLocale
                onTriggered: WelcomeViewModel.changeLanguage(entry.index)
                contentItem: RowLayout {
                    spacing: 8
                    LanguageBadge {
                        code: Tr.localeShortCode(entry.index)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entry.modelData
                        horizontalAlignment: Text.AlignLeft
                        color: Theme.onSurface
                        font: Theme.titleLarge
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
