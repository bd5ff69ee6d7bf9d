import QtQuick
import Vistafold

// The page backdrop of the current theme, filling the item; pages stack it
// under their content.
BackdropPainter {
    theme: Theme
}
