import QtQuick
import QtQuick.Shapes
import Vistafold

// The page backdrop of the current theme, filling the item; pages stack it
// under their content. The gradient spans the page: the item sits at (dx,
// dy) inside a page of pageWidth × pageHeight (its own size when 0), so a
// bar or a panel continues the gradient of the page behind it. With
// fillSurface the surface colour lies under the gradient. A shape draws it
// straight into the window: no picture of the item's size is kept.
Shape {
    id: backdrop

    property real pageWidth: 0
    property real pageHeight: 0
    property real dx: 0
    property real dy: 0
    property alias fillSurface: fill.fillSurface

    BackdropFill {
        id: fill
        theme: Theme
        size: Qt.size(backdrop.width, backdrop.height)
        pageSize: Qt.size(backdrop.pageWidth, backdrop.pageHeight)
        offset: Qt.point(backdrop.dx, backdrop.dy)
    }

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: fill.start.x
            y1: fill.start.y
            x2: fill.end.x
            y2: fill.end.y
            spread: ShapeGradient.PadSpread
            GradientStop { position: 0; color: fill.color0 }
            GradientStop { position: fill.middleStop; color: fill.color1 }
            GradientStop { position: 1; color: fill.color2 }
        }
        startX: 0
        startY: 0
        PathLine { x: backdrop.width; y: 0 }
        PathLine { x: backdrop.width; y: backdrop.height }
        PathLine { x: 0; y: backdrop.height }
        PathLine { x: 0; y: 0 }
    }
}
