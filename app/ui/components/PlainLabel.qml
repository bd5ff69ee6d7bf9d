import QtQuick
import QtQuick.Controls.Material

// The one way to show text that comes from a peer or the user (a device
// name, an album title): always plain text, never rich text or markup.
Label {
    textFormat: Text.PlainText
}
