import QtQuick
import Vistafold

// The translucent layer behind app bars and side panels: the surface with
// the page's backdrop over it, continued from where the item sits in the
// page (pageWidth, pageHeight, dx, dy).
BackdropGradient {
    fillSurface: true
    opacity: Theme.backdropDecorationOpacity
}
