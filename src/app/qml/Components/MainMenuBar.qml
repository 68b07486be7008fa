import QtQuick 2.15
import QtQuick.Controls 2.15

// The menu bar: every entry runs one of the user actions. The experimental menu is in the bar only while the
// user has asked for it.
MenuBar {
    id: menuBar
    property var userActions

    Menu {
        title: "File"
        width: 330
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
    Menu {
        title: "Edit"
        width: 330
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
    Menu {
        title: "Sketch"
        width: 330
        ActionMenuItem { userAction: userActions.activateSketchBrushAction }
        ActionMenuItem { userAction: userActions.activatePlanarSketchBrushAction }
    }
    Menu {
        title: "NumIK"
        width: 330
        ActionMenuItem { userAction: userActions.attachNumIKEffectorAction }
        ActionMenuItem { userAction: userActions.attachSmartFootAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.increaseSelectedJointsAndEffectorsUpInfluenceAction }
        ActionMenuItem { userAction: userActions.decreaseSelectedJointsAndEffectorsUpInfluenceAction }
        ActionMenuItem { userAction: userActions.increaseSelectedJointsDefaultDownInfluenceAction }
        ActionMenuItem { userAction: userActions.decreaseSelectedJointsDefaultDownInfluenceAction }
    }
    Menu {
        title: "Animate"
        width: 330
        ActionMenuItem { userAction: userActions.togglePlayPauseAnimationAction }
        ActionMenuItem { userAction: userActions.goToPlaybackStartFrameAction }
        ActionMenuItem { userAction: userActions.goToPreviousFrameAction }
        ActionMenuItem { userAction: userActions.goToNextFrameAction }
        ActionMenuItem { userAction: userActions.goToPlaybackEndFrameAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.keySelectedAction }
        ActionMenuItem { userAction: userActions.deleteSelectedKeysAction }
    }
    Menu {
        title: "Display"
        width: 330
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
    Menu {
        title: "Camera"
        width: 330
        ActionMenuItem { userAction: userActions.snapCameraLeftAction }
        ActionMenuItem { userAction: userActions.snapCameraRightAction }
        ActionMenuItem { userAction: userActions.snapCameraUpAction }
        ActionMenuItem { userAction: userActions.snapCameraDownAction }
        ActionMenuItem { userAction: userActions.rendererFrameAction }
        MenuSeparator {}
        ActionMenuItem { userAction: userActions.outputPlayblastAction }
    }
    Menu {
        id: helpMenu
        title: "Help"
        width: 330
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

    property Menu experimentalMenu: Menu {
        title: "Experimental"
        width: 330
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
