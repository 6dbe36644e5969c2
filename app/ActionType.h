#pragma once

// Command values of the main window; one dispatcher runs them for menu
// actions and tool-bar buttons alike.
enum ActionType {
    ActionNone = 0,
    ActionOpenFile = 2,
    ActionSave = 3,
    ActionSaveAs = 4,
    ActionPrint = 5,
    ActionInsertSeal = 22,
    ActionSealSetting = 23,
    ActionAbout = 29,
    ActionSoftwareUpdate = 31,
    ActionFeedback = 39,
};
