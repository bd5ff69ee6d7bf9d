import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vistafold

// Chooses the seconds a photo stays on screen, 3 to 60: minus and plus
// step by one, the slider by whole seconds with its value shown above the
// handle. "Set" closes with the whole number, "Cancel" or any other way
// of closing with none.
FormDialog {
    id: dialog
    property int initialSeconds: 5

    title: Tr.catalog.text("interval")
    titleLines: 1

    IntervalChoice {
        id: choice
        initialSeconds: dialog.initialSeconds
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        AppToolButton {
            objectName: "decreaseButton"
            enabled: choice.canDecrease
            ToolTip.visible: hovered
            ToolTip.text: Tr.catalog.text("decrease")
            Accessible.name: Tr.catalog.text("decrease")
            onClicked: choice.decrease()
            contentItem: AppIcon {
                name: Icons.decrease
                color: Theme.primary
                opacity: parent.enabled ? 1 : 0.38
            }
        }
        Text {
            objectName: "intervalValue"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: choice.seconds
            color: Theme.onSurface
            font.family: Theme.titleLarge.family
            font.pixelSize: Theme.titleLarge.pixelSize
            font.weight: 600
        }
        AppToolButton {
            objectName: "increaseButton"
            enabled: choice.canIncrease
            ToolTip.visible: hovered
            ToolTip.text: Tr.catalog.text("increase")
            Accessible.name: Tr.catalog.text("increase")
            onClicked: choice.increase()
            contentItem: AppIcon {
                name: Icons.increase
                color: Theme.primary
                opacity: parent.enabled ? 1 : 0.38
            }
        }
    }

    // The slider with its value shown over the handle while pressed (this
    // slider lacks that label). The label hangs on the handle, so that it
    // moves with it and no position of its own is worked out from the
    // slider's layout.
    Item {
        Layout.fillWidth: true
        Layout.topMargin: 24
        implicitHeight: slider.implicitHeight

        Slider {
            id: slider
            objectName: "intervalSlider"
            anchors.left: parent.left
            anchors.right: parent.right
            from: choice.minimum
            to: choice.maximum
            stepSize: 1
            snapMode: Slider.SnapAlways
            value: choice.selectedSeconds
            onMoved: choice.slideTo(slider.value)
        }

        // Over the handle: the handle's position is the slider's own.
        Rectangle {
            objectName: "intervalValueLabel"
            parent: slider.handle
            visible: slider.pressed
            x: (slider.handle.width - width) / 2
            y: -height - 8
            width: Math.max(28, valueLabel.implicitWidth + 12)
            height: 28
            radius: 14
            color: Theme.primary
            Text {
                id: valueLabel
                anchors.centerIn: parent
                text: choice.seconds
                color: Theme.onPrimary
                font: Theme.labelLarge
            }
        }
    }

    Text {
        objectName: "secondsUnit"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: Tr.catalog.plural("secondsUnit", choice.seconds)
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
    }

    actions: [
        AppTextButton {
            objectName: "cancelButton"
            text: Tr.catalog.text("cancel")
            onClicked: dialog.close()
        },
        AppButton {
            objectName: "setButton"
            text: Tr.catalog.text("set")
            onClicked: dialog.finish(choice.seconds)
        }
    ]
}
