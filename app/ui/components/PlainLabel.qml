import QtQuick
import QtQuick.Controls.Material
import Vistafold

// The one way to show text that comes from a peer or the user (a device
// name, an album title): always plain text, never rich text or markup.
// It starts at the layout's leading edge whatever its own direction, so a
// number or a Latin name under a right-to-left title lines up with it: a
// mirrored layout mirrors AlignLeft to the right, and a right-to-left page
// that is not mirrored (a popup of its own) aligns it right.
Label {
    textFormat: Text.PlainText
    horizontalAlignment: Theme.rightToLeft && !LayoutMirroring.enabled ? Text.AlignRight : Text.AlignLeft
}
