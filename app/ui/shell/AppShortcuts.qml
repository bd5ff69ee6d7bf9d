import QtQuick
import Vistafold

// The application's shortcuts: Escape pops the top route when it may (a
// dialog that is open takes Escape itself), Ctrl+Q quits.
Item {
    Shortcut {
        sequence: "Escape"
        onActivated: AppShell.popRoute()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: AppShell.quitApp()
    }
}
