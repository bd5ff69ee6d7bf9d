import QtQuick

// A circular progress ring: `value` 0..1 of a full turn from the top,
// stroke 5 with round caps.
Canvas {
    id: ring
    property real value: 0
    property color color: "white"
    property real strokeWidth: 5

    onValueChanged: ring.requestPaint()
    onColorChanged: ring.requestPaint()
    onWidthChanged: ring.requestPaint()
    onHeightChanged: ring.requestPaint()

    onPaint: {
        const ctx = ring.getContext("2d");
        ctx.reset();
        const fraction = Math.max(0, Math.min(1, ring.value));
        if (fraction <= 0)
            return;
        const radius = (Math.min(ring.width, ring.height) - ring.strokeWidth) / 2;
        ctx.lineWidth = ring.strokeWidth;
        ctx.lineCap = "round";
        ctx.strokeStyle = ring.color;
        ctx.beginPath();
        ctx.arc(ring.width / 2, ring.height / 2, radius, -Math.PI / 2, -Math.PI / 2 + fraction * 2 * Math.PI, false);
        ctx.stroke();
    }
}
