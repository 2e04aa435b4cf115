#pragma once

#include <cstdint>

class CTarvoView;

// Handles one WM_TASKSIGNAL for `view` on the GUI thread (the body of the
// view's OnTaskSignal): the system-down recovery when bit 31 of lParam is
// set, then, when TASKSIGNAL_RECEIVED is set, the signal's command and its
// one answer on the main device handle. wParam is the address of the
// message's own copy of the record (TaskSignalMessage::wParam()), which keeps
// the signal while the receiver already waits for the next one. Always 0.
//
// It may run modal loops (the recovery's boxes and dialog) that dispatch
// further signals before it returns.
long DispatchTaskSignal(CTarvoView& view, uintptr_t wParam, intptr_t lParam);
