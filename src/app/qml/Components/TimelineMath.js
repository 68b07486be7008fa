.pragma library

// Geometry of the timeline and of its two range sliders, kept apart from the items so that every rule can be
// checked in a table without a window.

var rubberBandMinWidth = 5
var clickMaxDistance = 10

// The zoom that makes the playback range fill the visible width. An empty (or inverted) playback range has no
// zoom of its own, so the previous one stays.
function zoomForPlayback(visibleWidth, startFrame, endFrame, playbackStart, playbackEnd, previous) {
    var playback = playbackEnd - playbackStart
    if (!(playback > 0))
        return previous
    var frameWidth = visibleWidth / playback
    return { frameWidth: frameWidth, scroll: scrollFor(frameWidth, startFrame, endFrame, playbackStart - startFrame) }
}

// The scroll offset that brings a frame (counted from the start frame) to the left edge, in whole pixels.
function scrollFor(frameWidth, startFrame, endFrame, relativeFrame) {
    var length = endFrame - startFrame
    if (!(length > 0))
        return 0
    var content = contentWidth(frameWidth, startFrame, endFrame)
    return Math.trunc(content * relativeFrame / length)
}

function contentWidth(frameWidth, startFrame, endFrame) {
    return Math.max(0, (endFrame - startFrame) * frameWidth)
}

// The frame under a timeline x, counted from the start frame.
function relativeFrameAt(x, scroll, frameWidth) {
    return frameWidth > 0 ? (x + scroll) / frameWidth : 0
}

// The current frame a position on the timeline selects; snapFn is the scene's snap.
function positionedFrame(relativeFrame, startFrame, snapFn) {
    return snapFn(relativeFrame) + startFrame
}

// The pointer's x for a frame counted from the start frame.
function pointerX(relativeFrame, frameWidth, pointerWidth, snapFn) {
    return snapFn(relativeFrame) * frameWidth - pointerWidth / 2 + 1
}

// Tick height at a frame: every tenth always, every fifth and the rest only when frames are wide enough.
function tickHeight(frame, frameWidth) {
    if (frame % 10 === 0)
        return 29
    if (frame % 5 === 0)
        return frameWidth > 1 ? 19 : 0
    return frameWidth > 2 ? 14 : 0
}

function keyMarkWidth(frameWidth) {
    return Math.max(frameWidth / 2, 8)
}

// The rubber band from the press to the mouse; it selects only once it is wide enough to be meant.
function rubberBand(pressX, mouseX) {
    var left = Math.min(pressX, mouseX)
    var width = Math.abs(mouseX - pressX)
    return { x: left, width: width, active: width >= rubberBandMinWidth }
}

function bandHolds(band, markX) {
    return band.active && markX >= band.x && markX <= band.x + band.width
}

function isClick(pressX, releaseX) {
    return Math.abs(releaseX - pressX) < clickMaxDistance
}

// Playback range from the slider handle's extent, as fractions of the whole range.
function playbackFromHandle(handleX, handleWidth, sliderWidth, startFrame, endFrame) {
    if (!(sliderWidth > 0))
        return null
    var ts = handleX / sliderWidth
    var te = (handleX + handleWidth) / sliderWidth
    var length = endFrame - startFrame
    return { ts: ts, te: te, start: startFrame + length * ts, end: startFrame + length * te }
}

// The visible fractions from the slider's dots; an end that nearly reaches the slider's end is taken as the end.
function viewFractions(leftDotX, rightDotX, sliderWidth) {
    var span = sliderWidth - 16
    if (!(span > 0))
        return { start: 0, end: 1 }
    var clamp = function (v) { return Math.min(1, Math.max(0, v)) }
    var end = clamp((rightDotX - 3) / span)
    return { start: clamp((leftDotX - 3) / span), end: end >= 0.99 ? 1 : end }
}

function zoomForFractions(visibleWidth, fractions, startFrame, endFrame, previous) {
    var frames = (fractions.end - fractions.start) * (endFrame - startFrame)
    if (!(frames > 0))
        return previous
    var frameWidth = visibleWidth / frames
    return { frameWidth: frameWidth,
             scroll: contentWidth(frameWidth, startFrame, endFrame) * fractions.start }
}

// Ghost slider: frames laid over the playback range.
function ghostFrameWidth(sliderWidth, playbackStart, playbackEnd) {
    var d = playbackEnd - playbackStart
    return d > 0 ? sliderWidth / d : 0
}

function ghostFrameAt(centreX, frameWidth, playbackStart) {
    return frameWidth > 0 ? centreX / frameWidth + playbackStart : playbackStart
}

function ghostDotX(frame, frameWidth, playbackStart, dotWidth) {
    return (frame - playbackStart) * frameWidth - dotWidth / 2
}

// Keeps the preceding and following ghost frames at least the ghosts' snapping apart.
function ghostRange(start, end, snapping, movingStart) {
    var gap = Math.max(0, snapping)
    if (end - start >= gap)
        return { start: start, end: end }
    return movingStart ? { start: end - gap, end: end } : { start: start, end: start + gap }
}

function ghostColors(current, ghostStart, ghostEnd, colors) {
    return {
        preceding: current <= ghostStart ? colors.followingStart : colors.precedingEnd,
        following: current >= ghostEnd ? colors.precedingStart : colors.followingEnd,
        marksShown: current > ghostStart && current < ghostEnd
    }
}

function frameText(value) {
    return Number(value).toFixed(2)
}
