import QtQuick
import Vistafold

// The dialogs the screens open by kind (DialogKinds): the component of
// each, or an empty URL for a kind it does not know.
QtObject {
    function urlOf(kind) {
        switch (kind) {
        case DialogKinds.Message:
            return Qt.resolvedUrl("../components/MessageDialog.qml");
        case DialogKinds.Confirm:
            return Qt.resolvedUrl("../components/ConfirmDialog.qml");
        case DialogKinds.TextInput:
            return Qt.resolvedUrl("../components/TextInputDialog.qml");
        case DialogKinds.Interval:
            return Qt.resolvedUrl("../showcontrols/IntervalDialog.qml");
        case DialogKinds.TransitionPicker:
            return Qt.resolvedUrl("../showcontrols/TransitionPickerDialog.qml");
        case DialogKinds.Language:
            return Qt.resolvedUrl("../settings/LanguageDialog.qml");
        case DialogKinds.AccentColor:
            return Qt.resolvedUrl("../settings/AccentColorDialog.qml");
        case DialogKinds.PortDiscovery:
            return Qt.resolvedUrl("../settings/PortDiscoveryDialog.qml");
        case DialogKinds.QuickOptions:
            return Qt.resolvedUrl("../settings/QuickOptionsSheet.qml");
        case DialogKinds.AddDevice:
            return Qt.resolvedUrl("../devices/AddDeviceDialog.qml");
        case DialogKinds.AddByAddress:
            return Qt.resolvedUrl("../devices/AddByAddressDialog.qml");
        case DialogKinds.EditDevice:
            return Qt.resolvedUrl("../devices/EditDeviceDialog.qml");
        }
        return "";
    }
}
