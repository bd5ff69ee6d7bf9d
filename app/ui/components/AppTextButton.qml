import QtQuick
import Vistafold

// A text button: the filled button's shape without a fill, its label in
// the primary colour.
AppButton {
    flat: true
    fillColor: "transparent"
    disabledFillColor: "transparent"
    labelColor: Theme.primary
}
