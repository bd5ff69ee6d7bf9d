import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The menu of the welcome's language choice: the 22 languages, each with
// its two-letter badge and its own name, below the button it opens from
// (its parent).
Menu {
    id: menu
    objectName: "languageMenu"
    y: menu.parent ? menu.parent.height : 0
    width: Math.max(menu.parent ? menu.parent.width : 0, 300)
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
