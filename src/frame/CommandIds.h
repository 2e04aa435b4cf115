#pragma once

// Command ids of the main frame; they are also the string-table ids of the
// commands' texts ("prompt\ntooltip").
enum MainFrameCommand : int {
    ID_ZOOM_OUT = 32773,
    ID_ZOOM_IN = 32774,
    ID_FILE_SAVE_BMP = 32777,
    ID_FILE_OPEN_BMP = 32778,
    ID_GRID = 32779,
    ID_AUTOSAVE_SETTINGS = 32785,
    ID_APP_ABOUT = 57664
};

// Indicator ids of the status panes, also string-table ids.
enum StatusIndicator : int {
    ID_INDICATOR_PIXEL = 165,
    ID_INDICATOR_MAG = 129,
    ID_INDICATOR_SIZE = 164
};
