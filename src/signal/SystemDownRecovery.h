#pragma once

class CTarvoView;

// The recovery after the board's system went down, run by the dispatch on the
// GUI thread when a WM_TASKSIGNAL carries TASKSIGNAL_SYSTEMDOWN. Asks the
// user, reopens the main device handle (waiting in ReConnectDialog once when
// the first open fails), switches the tool setting on and restarts the
// receiver for `view`. m_bBoardDown stays set unless it succeeds; every other
// outcome posts the close request to the main window.
// 0: connected again; -1: the application is closing.
int RecoverFromSystemDown(CTarvoView& view);
