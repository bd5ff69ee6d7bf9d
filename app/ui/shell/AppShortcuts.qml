import QtQuick
import Vistafold

// The application's shortcuts: Escape pops the top route when it may (a
// dialog that is open takes Escape itself); Ctrl+Q quits; Ctrl+W closes the
// window as the close button does, 200 ms after the key press and only
// while this item still exists.
Item {
    Shortcut {
        sequence: "Escape"
        onActivated: AppShell.popRoute()
    }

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
