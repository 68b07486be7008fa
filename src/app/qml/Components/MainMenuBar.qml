import QtQuick 2.15
import QtQuick.Controls 2.15

// The menu bar: every entry runs one of the user actions. The experimental menu is in the bar only while the
// user has asked for it.
MenuBar {
    id: menuBar
    property var userActions
    // The open menu's rectangle on the screen, empty while none is open. The tool windows stand above the main
    // window, and so above its menus: they step aside from this rectangle while it is set.
    property rect openMenuArea: Qt.rect(0, 0, 0, 0)
    // True from the moment a menu of the bar shows until it has closed.
    property bool menuShown: false

    // A menu of the bar. It opens at its top, however far it was scrolled when it closed, and reports where it
    // stands while it is open. Esc is the bar's own (below), not the menu's.
    component BarMenu: Menu {
        width: 330
        property bool compact: false
        onVisibleChanged: menuBar.menuShown = menuBar.anyMenuOpen()
        function reportArea() {
            if (!visible || !background)
                return
            var corner = background.mapToGlobal(0, 0)
            menuBar.openMenuArea = Qt.rect(corner.x, corner.y, background.width, background.height)
        }
        onAboutToShow: {
            // The bar gives its menus Esc when it takes them in; the menu would then hold the key as the bar's
            // shortcut does, and the two would take it in turns.
            closePolicy &= ~Popup.CloseOnEscape
            contentItem.positionViewAtBeginning()
        }
        onOpened: {
            contentItem.positionViewAtBeginning()
            reportArea()
            Qt.callLater(reportArea)
        }
        onHeightChanged: reportArea()
        onYChanged: reportArea()
        onClosed: {
            if (!menuBar.anyMenuOpen())
                menuBar.openMenuArea = Qt.rect(0, 0, 0, 0)
        }
    }
    function anyMenuOpen() {
        for (var i = 0; i < count; ++i) {
            if (menuAt(i) && menuAt(i).visible)
                return true
        }
        return false
    }

    // Esc closes the open menu as a click on its title does, through the bar. A menu that closes itself leaves
    // the bar believing it still open while the pointer rests on its title: the bar then opens the next title the
    // pointer passes over, and the click that follows on that title closes it again.
    Shortcut {
        sequence: "Esc"
        context: Qt.ApplicationShortcut
        enabled: menuBar.menuShown
        onActivated: menuBar.closeShownMenu()
    }
    function closeShownMenu() {
        for (var i = 0; i < count; ++i) {
            var menu = menuAt(i)
            var title = itemAt(i)
            if (!menu || !menu.visible)
                continue
            // A highlighted title is the bar's current one, whose trigger toggles its menu. A menu opened from
            // code leaves the bar as it was: the first toggle may then only mark it open, and the second closes it.
            for (var toggles = 0; toggles < 2 && menu.visible && title && title.highlighted; ++toggles)
                title.triggered()
            if (menu.visible)
                menu.dismiss()
        }
    }

    BarMenu {
        title: "File"
        ActionMenuItem { userAction: userActions.createNewSceneAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.openQnvroSceneAction }
        ActionMenuItem { userAction: userActions.openVizaSceneAction }
        ActionMenuItem { userAction: userActions.openAction }
        ActionMenuItem { userAction: userActions.mergeAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.saveAction }
        ActionMenuItem { userAction: userActions.saveAsAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.importAction }
        ActionMenuItem { userAction: userActions.exportAnimationAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.quitAction }
    }
    BarMenu {
        title: "Edit"
        ActionMenuItem { userAction: userActions.undoAction }
        ActionMenuItem { userAction: userActions.redoAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.activateSelectionBrushAction }
        ActionMenuItem { userAction: userActions.activateTranslateIKBrushAction }
        ActionMenuItem { userAction: userActions.activateRotateIKBrushAction }
        ActionMenuItem { userAction: userActions.activateRotateFKBrushAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.toggleRootSelectionGroupAction }
        ActionMenuItem { userAction: userActions.clearCurrentSelectionAction }
        ActionMenuItem { userAction: userActions.moveSelectionUpAction }
        ActionMenuItem { userAction: userActions.moveAddSelectionUpAction }
        ActionMenuItem { userAction: userActions.moveSelectionDownAction }
        ActionMenuItem { userAction: userActions.moveAddSelectionDownAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.copyAction }
        ActionMenuItem { userAction: userActions.pasteAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.mirrorAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.deleteSelectedNodesAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.resetJointsAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.switchToPreviousManipulationSpaceAction }
        ActionMenuItem { userAction: userActions.switchToNextManipulationSpaceAction }
    }
    BarMenu {
        title: "Sketch"
        ActionMenuItem { userAction: userActions.activateSketchBrushAction }
        ActionMenuItem { userAction: userActions.activatePlanarSketchBrushAction }
    }
    BarMenu {
        title: "NumIK"
        ActionMenuItem { userAction: userActions.attachNumIKEffectorAction }
        ActionMenuItem { userAction: userActions.attachSmartFootAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.increaseSelectedJointsAndEffectorsUpInfluenceAction }
        ActionMenuItem { userAction: userActions.decreaseSelectedJointsAndEffectorsUpInfluenceAction }
        ActionMenuItem { userAction: userActions.increaseSelectedJointsDefaultDownInfluenceAction }
        ActionMenuItem { userAction: userActions.decreaseSelectedJointsDefaultDownInfluenceAction }
    }
    BarMenu {
        title: "Animate"
        ActionMenuItem { userAction: userActions.togglePlayPauseAnimationAction }
        ActionMenuItem { userAction: userActions.goToPlaybackStartFrameAction }
        ActionMenuItem { userAction: userActions.goToPreviousFrameAction }
        ActionMenuItem { userAction: userActions.goToNextFrameAction }
        ActionMenuItem { userAction: userActions.goToPlaybackEndFrameAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.keySelectedAction }
        ActionMenuItem { userAction: userActions.deleteSelectedKeysAction }
    }
    BarMenu {
        title: "Display"
        ActionMenuItem { userAction: userActions.activateCameraViewModeAction }
        ActionMenuItem { userAction: userActions.activateAnimCurvesModeAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.setGridVisibilityAction }
        ActionMenuItem { userAction: userActions.setWireframeVisibilityAction }
        ActionMenuItem { userAction: userActions.setShadowsVisibilityAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.setSkinWeightsVisibilityAction }
        ActionMenuItem { userAction: userActions.setJointsVisibilityAction }
        ActionMenuItem { userAction: userActions.setMeshesVisibilityAction }
        ActionMenuItem { userAction: userActions.resetWorkspaceAction }
    }
    BarMenu {
        title: "Camera"
        ActionMenuItem { userAction: userActions.snapCameraLeftAction }
        ActionMenuItem { userAction: userActions.snapCameraRightAction }
        ActionMenuItem { userAction: userActions.snapCameraUpAction }
        ActionMenuItem { userAction: userActions.snapCameraDownAction }
        ActionMenuItem { userAction: userActions.rendererFrameAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.outputPlayblastAction }
    }
    BarMenu {
        id: helpMenu
        title: "Help"
        ActionMenuItem { userAction: userActions.checkForUpdateAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.showShortcutsAction }
        ActionMenuItem { userAction: userActions.showGettingStartedAction }
        ActionMenuItem { userAction: userActions.showRatingAction }
        ActionMenuItem { userAction: userActions.showUsageDataAction }
        ActionMenuItem { userAction: userActions.goToSupportAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.openLogAction }
        ActionMenuItem { userAction: userActions.releaseNotesAction }
        ActionMenuItem { userAction: userActions.showAboutAction }
    }

    property Menu experimentalMenu: BarMenu {
        title: "Experimental"
        compact: true
        ActionMenuItem { userAction: userActions.openScriptAction }
        ActionMenuItem { userAction: userActions.showScriptingWindowAction }
        ActionMenuItem { userAction: userActions.runTestsAction }
        ActionMenuItem { userAction: userActions.runGUITestsAction }
        ActionMenuItem { userAction: userActions.testAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.reloadGLSLShadersAction }
        ActionMenuItem { userAction: userActions.shapedCursorAction }
        ActionMenuItem { userAction: userActions.toggleMsaaAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.visualizeSketchAction }
        ActionMenuItem { userAction: userActions.verboseSketchAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.cameraNormalAction }
        ActionMenuItem { userAction: userActions.windowAction }
        ActionMenuItem { userAction: userActions.renormalizeAction }
        ActionMenuItem { userAction: userActions.twistRemovalAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.saveStateAction }
        ActionMenuItem { userAction: userActions.loadStateAction }
        ActionMenuItem { userAction: userActions.activateSketchBrushAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.whiteBackgroundAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.toggleAnimLayersWindowAction }
        ActionMenuItem { userAction: userActions.createNewAnimLayerAction }
        ActionMenuItem { userAction: userActions.importAnimationAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.createTrailAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.iconsViewerAction }
    }

    Connections {
        target: userActions
        function onExperimentalMenuVisibleChanged() {
            if (userActions.experimentalMenuVisible)
                menuBar.insertMenu(menuBar.count - 1, menuBar.experimentalMenu)
            else
                menuBar.takeMenu(menuBar.count - 2)
        }
    }
}
