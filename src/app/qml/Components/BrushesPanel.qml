import QtQuick 2.15

// The tool buttons: views, tools, history, selection and rig edits; in the curves view framing the keys.
Grid {
    id: panel
    property var userActions
    property int sceneMode: 0
    property string fontFamily
    columns: 3
    spacing: 2

    IconButton { userAction: userActions.activateCameraViewModeAction; glyph: "\uf030"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.activateAnimCurvesModeAction; glyph: "\uf201"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.activateSelectionBrushAction; glyph: "\uf245"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.activateTranslateIKBrushAction; glyph: "\uf047"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.activateRotateIKBrushAction; glyph: "\uf01e"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.activateRotateFKBrushAction; glyph: "\uf021"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.activateSketchBrushAction; glyph: "\uf040"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.activatePlanarSketchBrushAction; glyph: "\uf1fc"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.undoAction; glyph: "\uf0e2"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.redoAction; glyph: "\uf01e"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.deleteSelectedNodesAction; glyph: "\uf1f8"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.rendererFrameAction; glyph: "\uf05b"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.attachNumIKEffectorAction; glyph: "\uf140"; fontFamily: panel.fontFamily }
    IconButton { userAction: userActions.resetJointsAction; glyph: "\uf0e2"; fontFamily: panel.fontFamily; visible: panel.sceneMode === 0 }
    IconButton { userAction: userActions.copyAction; glyph: "\uf0c5"; fontFamily: panel.fontFamily; visible: panel.sceneMode === 0 }
    IconButton { userAction: userActions.pasteAction; glyph: "\uf0ea"; fontFamily: panel.fontFamily; visible: panel.sceneMode === 0 }
    IconButton { userAction: userActions.mirrorAction; glyph: "\uf0ec"; fontFamily: panel.fontFamily; visible: panel.sceneMode === 0 }
}
