/* Placeholder until the client library lands: every call reports that the
 * unit is not running. */
#include <kmimglib.h>

/* Thread-local, so each thread reads and clears only the error that its own calls set, through
   GetIPLastError and ClearIPError. */
static _Thread_local uint32_t lastError;

/* Records KMERR_NO_DRIVER for this thread and hands back the caller's failure value, so every
   stubbed call fails the same way but keeps its own return convention. */
static int32_t NotRunning(int32_t failure)
{
    lastError = KMERR_NO_DRIVER;
    return failure;
}

/* Succeeds without touching lastError, so an earlier error stays readable. */
int32_t DisableIPErrorMessage(void) { return 0; }
int32_t DisableIPErrorSkip(void) { return 0; }
/* EnumAttachIPDev, OpenIPDev and AllocCYUVImg fail with 0 and the other failing calls fail with
   -1; after any of them GetIPLastError yields KMERR_NO_DRIVER. */
int32_t EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS]) { (void)boards; return NotRunning(0); }
int32_t OpenIPDev(int32_t board, uint32_t flags) { (void)board; (void)flags; return NotRunning(0); }
int32_t CloseIPDev(int32_t handle) { (void)handle; return NotRunning(-1); }
uint32_t GetIPLastError(void) { return lastError; }
int32_t ClearIPError(void) { lastError = 0; return 0; }
int32_t SetConfigType(int32_t h, int32_t k, int32_t v, int32_t a1, int32_t a2, int32_t* out)
{
    (void)h; (void)k; (void)v; (void)a1; (void)a2; (void)out;
    return NotRunning(-1);
}
int32_t ResetTaskSignal(int32_t h, int32_t c, int32_t f, int32_t* out)
{
    (void)h; (void)c; (void)f; (void)out;
    return NotRunning(-1);
}
int32_t ReciveTaskSignal(int32_t h, const TaskSignalRequest* rq, TaskSignalRecord* rc)
{
    (void)h; (void)rq; (void)rc;
    return NotRunning(-1);
}
int32_t CancelTaskSignal(int32_t h, int32_t c, int32_t f) { (void)h; (void)c; (void)f; return NotRunning(-1); }
int32_t SignalRespons(int32_t h, int32_t s, int32_t r, const int32_t* v, int32_t n)
{
    (void)h; (void)s; (void)r; (void)v; (void)n;
    return NotRunning(-1);
}
int32_t ReadImgTable(int32_t h, int32_t i, ImgTableEntry* e) { (void)h; (void)i; (void)e; return NotRunning(-1); }
int32_t CreateBMPImgObject(int32_t h, KmBmpImgObject** o, int32_t i, const KmRect* r, int32_t m)
{
    (void)h; (void)i; (void)r; (void)m;
    /* Clears the caller's pointer so that a failed create never leaves an uninitialised object
       pointer behind. */
    if (o) *o = 0;
    return NotRunning(-1);
}
/* These two accessors return null and leave lastError as it was. */
const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject* o) { (void)o; return 0; }
void* GetBMPImgBitsEntry(KmBmpImgObject* o) { (void)o; return 0; }
int32_t DeleteBMPImgObject(KmBmpImgObject* o) { (void)o; return NotRunning(-1); }
int32_t SaveBMPFileEX(int32_t h, int32_t i, const char* p, const KmRect* r, int32_t f)
{
    (void)h; (void)i; (void)p; (void)r; (void)f;
    return NotRunning(-1);
}
int32_t AllocCYUVImg(int32_t h, uint32_t k) { (void)h; (void)k; return NotRunning(0); }
int32_t IP_ClearImg(int32_t h, int32_t i) { (void)h; (void)i; return NotRunning(-1); }
int32_t LoadBMPFile(int32_t h, int32_t i, const char* p) { (void)h; (void)i; (void)p; return NotRunning(-1); }
int32_t FreeImg(int32_t h, int32_t i) { (void)h; (void)i; return NotRunning(-1); }
