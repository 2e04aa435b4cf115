#include "signal/SignalDispatch.h"

// Placeholder until the dispatch lands.
long DispatchTaskSignal(CTarvoView&, uintptr_t, intptr_t) { return 0; }
