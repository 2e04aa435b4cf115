#pragma once

#include <cstdint>

class CTarvoView;

// Handles one WM_TASKSIGNAL for `view` on the GUI thread: the system-down
// recovery when bit 31 of lParam is set, then the command of a received
// signal and its one answer. Always returns 0.
long DispatchTaskSignal(CTarvoView& view, uintptr_t wParam, intptr_t lParam);
