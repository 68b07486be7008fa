import QtQuick 2.15
import QtTest 1.15
import "../../../src/app/qml/Components/TimelineMath.js" as TimelineMath

TestCase {
    name: "TimelineMath"

    // A stand-in for the scene's snap with a snapping of 1 frame (0: no snapping).
    function snapTo(step) {
        return function (frame) { return step > 0 ? Math.round(frame / step) * step : frame }
    }

    // Zoom from the playback range, the frame under a click and where snapping puts it.
    function test_clickPositionsSnappedFrame_data() {
        return [
            { tag: "playback fills 500 px", width: 500, start: 0, end: 100, ps: 0, pe: 25, x: 205,
              frameWidth: 20, scroll: 0, relative: 10.25, snap: 0, frame: 10.25 },
            { tag: "snapped to whole frames", width: 500, start: 0, end: 100, ps: 0, pe: 25, x: 205,
              frameWidth: 20, scroll: 0, relative: 10.25, snap: 1, frame: 10 },
            { tag: "scrolled to playback start", width: 500, start: 0, end: 100, ps: 50, pe: 75, x: 205,
              frameWidth: 20, scroll: 1000, relative: 60.25, snap: 0, frame: 60.25 },
            { tag: "start frame offsets the result", width: 400, start: 10, end: 50, ps: 20, pe: 40, x: 30,
              frameWidth: 20, scroll: 200, relative: 11.5, snap: 0.5, frame: 21.5 },
            { tag: "scroll truncated to whole pixels", width: 300, start: 0, end: 30, ps: 0.1, pe: 9.1, x: 0,
              frameWidth: 300 / 9, scroll: 3, relative: 0.09, snap: 0, frame: 0.09 }
        ]
    }
    function test_clickPositionsSnappedFrame(data) {
        var zoom = TimelineMath.zoomForPlayback(data.width, data.start, data.end, data.ps, data.pe, null)
        fuzzyCompare(zoom.frameWidth, data.frameWidth, 1e-9)
        compare(zoom.scroll, data.scroll)
        var relative = TimelineMath.relativeFrameAt(data.x, zoom.scroll, zoom.frameWidth)
        fuzzyCompare(relative, data.relative, 1e-9)
        fuzzyCompare(TimelineMath.positionedFrame(relative, data.start, snapTo(data.snap)), data.frame, 1e-9)
    }

    function test_emptyPlaybackKeepsZoom_data() {
        return [ { tag: "zero length", ps: 12, pe: 12 }, { tag: "inverted", ps: 20, pe: 10 } ]
    }
    function test_emptyPlaybackKeepsZoom(data) {
        var previous = { frameWidth: 7, scroll: 42 }
        compare(TimelineMath.zoomForPlayback(500, 0, 100, data.ps, data.pe, previous), previous)
    }

    function test_pointerSitsOnSnappedFrame() {
        compare(TimelineMath.pointerX(10.25, 20, 10, snapTo(1)), 196)
        compare(TimelineMath.pointerX(10.25, 20, 10, snapTo(0)), 201)
    }

    function test_rubberBand_data() {
        return [
            { tag: "4 px selects nothing", press: 100, mouse: 104, active: false, x: 100, inside: 102, holds: false },
            { tag: "5 px selects", press: 100, mouse: 105, active: true, x: 100, inside: 102, holds: true },
            { tag: "leftwards drag", press: 100, mouse: 60, active: true, x: 60, inside: 80, holds: true },
            { tag: "mark outside", press: 100, mouse: 160, active: true, x: 100, inside: 170, holds: false }
        ]
    }
    function test_rubberBand(data) {
        var band = TimelineMath.rubberBand(data.press, data.mouse)
        compare(band.active, data.active)
        compare(band.x, data.x)
        compare(TimelineMath.bandHolds(band, data.inside), data.holds)
    }

    function test_clickDistance() {
        verify(TimelineMath.isClick(100, 109.5))
        verify(!TimelineMath.isClick(100, 110))
        verify(TimelineMath.isClick(100, 91))
    }

    function test_ticks_data() {
        return [
            { tag: "tenth frame always", frame: 20, fw: 0.5, h: 29 },
            { tag: "fifth frame, wide", frame: 15, fw: 1.5, h: 19 },
            { tag: "fifth frame, narrow", frame: 15, fw: 1, h: 0 },
            { tag: "other frame, wide", frame: 3, fw: 2.5, h: 14 },
            { tag: "other frame, narrow", frame: 3, fw: 2, h: 0 }
        ]
    }
    function test_ticks(data) {
        compare(TimelineMath.tickHeight(data.frame, data.fw), data.h)
    }

    function test_keyMarkWidth() {
        compare(TimelineMath.keyMarkWidth(4), 8)
        compare(TimelineMath.keyMarkWidth(40), 20)
    }

    function test_playbackSlider_data() {
        return [
            { tag: "whole range", hx: 0, hw: 400, sw: 400, start: 0, end: 100, ps: 0, pe: 100 },
            { tag: "middle half", hx: 100, hw: 200, sw: 400, start: 10, end: 50, ps: 20, pe: 40 }
        ]
    }
    function test_playbackSlider(data) {
        var r = TimelineMath.playbackFromHandle(data.hx, data.hw, data.sw, data.start, data.end)
        fuzzyCompare(r.start, data.ps, 1e-9)
        fuzzyCompare(r.end, data.pe, 1e-9)
    }

    function test_viewFractions_data() {
        return [
            { tag: "dots at the ends", l: 3, r: 219, w: 232, fs: 0, fe: 1 },
            { tag: "nearly the end is the end", l: 3, r: 217, w: 232, fs: 0, fe: 1 },
            { tag: "clamped", l: -10, r: 400, w: 232, fs: 0, fe: 1 },
            { tag: "quarter to half", l: 57, r: 111, w: 232, fs: 0.25, fe: 0.5 }
        ]
    }
    function test_viewFractions(data) {
        var f = TimelineMath.viewFractions(data.l, data.r, data.w)
        fuzzyCompare(f.start, data.fs, 1e-9)
        fuzzyCompare(f.end, data.fe, 1e-9)
    }

    function test_zoomForFractions() {
        var z = TimelineMath.zoomForFractions(500, { start: 0.25, end: 0.5 }, 0, 100, null)
        compare(z.frameWidth, 20)
        compare(z.scroll, 500)
        var previous = { frameWidth: 3, scroll: 9 }
        compare(TimelineMath.zoomForFractions(500, { start: 0.5, end: 0.5 }, 0, 100, previous), previous)
    }

    function test_ghostSlider() {
        var fw = TimelineMath.ghostFrameWidth(400, 10, 30)
        compare(fw, 20)
        compare(TimelineMath.ghostFrameAt(100, fw, 10), 15)
        compare(TimelineMath.ghostDotX(15, fw, 10, 10), 95)
        compare(TimelineMath.ghostRange(14, 14.5, 1, true), { start: 13.5, end: 14.5 })
        compare(TimelineMath.ghostRange(14, 14.5, 1, false), { start: 14, end: 15 })
        compare(TimelineMath.ghostRange(10, 20, 1, true), { start: 10, end: 20 })
    }

    function test_ghostColors_data() {
        return [
            { tag: "inside", cur: 15, pre: "pe", fol: "fe", marks: true },
            { tag: "at start", cur: 10, pre: "fs", fol: "fe", marks: false },
            { tag: "after end", cur: 25, pre: "pe", fol: "ps", marks: false }
        ]
    }
    function test_ghostColors(data) {
        var c = TimelineMath.ghostColors(data.cur, 10, 20,
                                         { precedingStart: "ps", precedingEnd: "pe", followingStart: "fs", followingEnd: "fe" })
        compare(c.preceding, data.pre)
        compare(c.following, data.fol)
        compare(c.marksShown, data.marks)
    }

    function test_frameText() {
        compare(TimelineMath.frameText(10.256), "10.26")
        compare(TimelineMath.frameText("3"), "3.00")
    }
}
