#include "signal/SignalThread.h"

// Placeholder until the receiver lands.
SignalThreadBlock g_SignalThread;

int StartSignalThread(int32_t, QObject*) { return -1; }
int StopSignalThread() { return 0; }
