import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// The port, the multicast group and the discovery methods in one form.
// "OK" or Enter saves (everything but the fields disabled meanwhile) and
// closes with the stored port; Cancel or a tap outside with no value.
FormDialog {
    id: dialog
    required property PortDiscoveryForm form

    title: Tr.catalog.text("portLabel")
    padding: 16
    closePolicy: dialog.form.saving ? Popup.CloseOnPressOutside : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onClosed: dialog.form.dialogClosed()

    Connections {
        target: dialog.form
        function onSaved(port) {
            dialog.finish(port);
        }
    }

    function save() {
        if (!dialog.form.saving)
            dialog.form.save();
    }

    RowLayout {
        Layout.fillWidth: true
        TextField {
            objectName: "portField"
            Layout.fillWidth: true
            text: dialog.form.portText
            placeholderText: Tr.catalog.text("portPlaceholder")
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator {
                regularExpression: /[0-9]*/
            }
            onTextEdited: dialog.form.portText = text
            onAccepted: dialog.save()
        }
        InfoTooltipIcon {
            text: Tr.catalog.text("portDescription")
        }
    }
    Item {
        implicitHeight: 8
    }
    SettingsSwitchRow {
        objectName: "multicastSwitch"
        showIcon: false
        leadingPadding: 0
        trailingPadding: 0
        enabled: !dialog.form.saving
        title: Tr.catalog.text("multicastDiscovery")
        value: dialog.form.multicastScan
        onSwitched: on => dialog.form.multicastScan = on
    }
    RowLayout {
        Layout.fillWidth: true
        TextField {
            objectName: "multicastField"
            Layout.fillWidth: true
            enabled: dialog.form.multicastScan
            text: dialog.form.multicastText
            placeholderText: Tr.catalog.text("multicastPlaceholder")
            onTextEdited: dialog.form.multicastText = text
            onAccepted: dialog.save()
        }
        InfoTooltipIcon {
            text: Tr.catalog.text("multicastDescription")
        }
    }
    Item {
        implicitHeight: 8
    }
    SettingsSwitchRow {
        objectName: "mdnsSwitch"
        showIcon: false
        leadingPadding: 0
        trailingPadding: 0
        enabled: !dialog.form.saving
        title: Tr.catalog.text("bonjourDiscovery")
        value: dialog.form.mdnsScan
        onSwitched: on => dialog.form.mdnsScan = on
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: -8
        text: Tr.catalog.text("networkScanDescription")
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
        wrapMode: Text.Wrap
    }
    SettingsSwitchRow {
        objectName: "scanSwitch"
        showIcon: false
        leadingPadding: 0
        trailingPadding: 0
        enabled: !dialog.form.saving
        title: Tr.catalog.text("networkScan")
        value: dialog.form.fullNetScan
        onSwitched: on => dialog.form.fullNetScan = on
    }
    RowLayout {
        Layout.fillWidth: true
        TextField {
            objectName: "rangeField"
            Layout.fillWidth: true
            enabled: dialog.form.fullNetScan
            text: dialog.form.rangeText
            placeholderText: Tr.catalog.text("ipRangeLabel")
            onTextEdited: dialog.form.rangeText = text
            onAccepted: dialog.save()
        }
        InfoTooltipIcon {
            text: Tr.catalog.text("ipRangeHint")
        }
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            enabled: !dialog.form.saving
            text: Tr.catalog.text("cancel")
            onClicked: dialog.finish(undefined)
        },
        AppButton {
            id: okButton
            objectName: "okButton"
            enabled: !dialog.form.saving
            text: Tr.catalog.text("ok")
            onClicked: dialog.save()
            // While saving, an 18 × 18 ring in place of the label.
            contentItem: PlainLabel {
                text: okButton.text
                font: okButton.font
                color: dialog.form.saving ? "transparent" : Theme.onPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: dialog.form.saving
                    running: visible
                    width: 18
                    height: 18
                    padding: 0
                }
            }
        }
    ]
}
