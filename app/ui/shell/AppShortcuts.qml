import QtQuick
import Vistafold

// The application's window shortcuts: Ctrl+Q quits; Ctrl+W closes the
// window as the close button does, 200 ms after the key press and only
// while this item still exists.
Item {
    id: shortcuts

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: AppShell.quitApp()
    }

    Shortcut {
        sequence: "Ctrl+W"
        onActivated: closeLater.restart()
    }

    Timer {
        id: closeLater
        interval: 200
        onTriggered: AppShell.closeMainWindowAsUser()
    }
}
