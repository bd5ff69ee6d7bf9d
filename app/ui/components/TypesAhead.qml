import QtQuick
import Vistafold

// Loads the types of the files in `sources` in the background once the home
// page is on screen, and keeps them loaded: what is made from them later is
// made at once, and the start did not wait for them. The sources are
// absolute (Qt.resolvedUrl in the file that names them); empty ones are
// passed over.
QtObject {
    id: ahead
    property list<url> sources
    // The components loading or loaded, held so that their types stay.
    property var components: []

    // An object of the file at `source` (absolute), made at once under
    // `parent`; null, with a warning, when the file cannot be made.
    function createObject(source, parent) {
        const component = Qt.createComponent(source);
        if (component.status !== Component.Ready) {
            console.warn(component.errorString());
            return null;
        }
        return component.createObject(parent);
    }

    function load() {
        if (ahead.components.length > 0)
            return;
        ahead.components = Array.from(ahead.sources).filter(source => String(source).length > 0).map(source => {
            const component = Qt.createComponent(source, Component.Asynchronous);
            // A file that cannot load says so now, not only when opened.
            if (component.status === Component.Error)
                console.warn(component.errorString());
            else
                component.statusChanged.connect(status => {
                    if (status === Component.Error)
                        console.warn(component.errorString());
                });
            return component;
        });
    }

    Component.onCompleted: {
        if (AppShell && AppShell.homeShown)
            ahead.load();
    }

    readonly property Connections shown: Connections {
        target: AppShell
        function onHomeShownChanged() {
            ahead.load();
        }
    }
}
