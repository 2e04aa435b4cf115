/* The image-processing board's device library: the C interface that the
 * viewer links. Handles, board numbers and image numbers are signed 32-bit;
 * a handle or image number above 0 is valid. Records pass by pointer.
 *
 * Threading: every call may be made from any thread. ReciveTaskSignal blocks
 * its caller until a signal arrives, the board goes down, or another thread
 * calls CancelTaskSignal on the same handle. GetIPLastError is per thread. */
#ifndef KMIMGLIB_H
#define KMIMGLIB_H

#include <stddef.h>
#include <stdint.h>

#include "kmdib.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KM_MAX_BOARDS 16

/* OpenIPDev flags. */
#define KM_OPEN_MAIN 256u
#define KM_OPEN_SIGNAL 0x20000888u

/* SetConfigType: kind 2 is the board's tool setting, value 1 on, 0 off. */
#define KM_CONFIG_TOOL 2
#define KM_TOOL_ON 1
#define KM_TOOL_OFF 0

/* The task-signal channel that the viewer listens on. */
#define KM_SIGNAL_CHANNEL 9

/* AllocCYUVImg kind: a new colour image of the board's standard size. */
#define KM_ALLOC_COLOR_IMAGE 0x04000640u

/* Error codes reported by GetIPLastError. */
#define KMERR_NONE 0x00000u
#define KMERR_PARAMETER 0x20101u       /* parameter error */
#define KMERR_NO_DRIVER 0x20102u       /* driver (the board unit) not running */
#define KMERR_OPEN_COMMAND 0x20103u    /* open command failed inside the driver */
#define KMERR_BOARD_COUNT 0x20104u     /* reading the number of boards failed */
#define KMERR_BOARD_NUMBER 0x20105u    /* reading the board number failed */
#define KMERR_DUPLICATE_BOARD 0x20106u /* two boards share a number */
#define KMERR_RESOURCES 0x20107u       /* too few resources */
#define KMERR_DRIVER 0x20108u          /* error inside the driver */
#define KMERR_COMMAND_PORT 0x20109u    /* opening the command port failed */
#define KMERR_FILE_OPEN 0x2010Au       /* file could not be opened */
#define KMERR_FILE_ACCESS 0x2010Bu     /* file read or write failed */
#define KMERR_FILE_TYPE 0x2010Cu       /* not a file of a usable type */
#define KMERR_MEMORY 0x2010Du          /* memory allocation failed */
#define KMERR_SYSTEM_START 0x2010Eu    /* the on-board system is not up */
#define KMERR_FILE_BOARD 0x2010Fu      /* the file does not suit the board */
#define KMERR_LIBRARY 0x20203u         /* error inside the library */

#pragma pack(push, 1)

/* Filled by ReciveTaskSignal; 528 bytes. */
typedef struct TaskSignalRecord {
    int32_t nDown;      /* 0: non-zero when the board's system went down */
    int32_t nCancel;    /* 4: non-zero when the wait was cancelled */
    int32_t nChannel;   /* 8 */
    int32_t nCount;     /* 12: signals delivered; above 0: one to handle */
    int32_t nSignalNo;  /* 16: given back in SignalRespons */
    int32_t nBoardNo;   /* 20 */
    int32_t nReserved0; /* 24 */
    int32_t nCommand;   /* 28 */
    int32_t nParam;     /* 32 */
    uint8_t reserved[492];
} TaskSignalRecord;

/* Passed to ReciveTaskSignal: 0, 1, 0, 0, channel. */
typedef struct TaskSignalRequest {
    int32_t nReserved0;
    int32_t nWaitMode; /* 1: block until a signal arrives */
    int32_t nReserved1;
    int32_t nReserved2;
    int32_t nChannel;
} TaskSignalRequest;

/* One entry of the board's image table; 100 bytes. */
typedef struct ImgTableEntry {
    int32_t nImageNo;   /* 0 */
    int32_t nBitCount;  /* 4: 24 for colour images, 8 for mono */
    int32_t nKind;      /* 8 */
    int32_t nReserved0; /* 12 */
    int32_t nReserved1; /* 16 */
    int32_t nWidth;     /* 20 */
    int32_t nHeight;    /* 24 */
    uint8_t reserved2[16];
    int32_t nSaveFlag; /* 44 */
    uint8_t reserved3[52];
} ImgTableEntry;

/* Left, top, right, bottom. */
typedef struct KmRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} KmRect;

#pragma pack(pop)

/* A BMP image object: a snapshot of one board image as a DIB, owned by the
 * caller until DeleteBMPImgObject. */
typedef struct KmBmpImgObject KmBmpImgObject;

int32_t DisableIPErrorMessage(void);
int32_t DisableIPErrorSkip(void);
int32_t EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS]);
int32_t OpenIPDev(int32_t board, uint32_t flags);
int32_t CloseIPDev(int32_t handle);
uint32_t GetIPLastError(void);
int32_t ClearIPError(void);
int32_t SetConfigType(int32_t handle, int32_t kind, int32_t value, int32_t arg1, int32_t arg2,
                      int32_t* out);
int32_t ResetTaskSignal(int32_t handle, int32_t channel, int32_t flags, int32_t* out);
int32_t ReciveTaskSignal(int32_t handle, const TaskSignalRequest* request, TaskSignalRecord* record);
int32_t CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags);
int32_t SignalRespons(int32_t handle, int32_t signalNo, int32_t result, const int32_t* values,
                      int32_t count);
int32_t ReadImgTable(int32_t handle, int32_t image, ImgTableEntry* entry);
int32_t CreateBMPImgObject(int32_t handle, KmBmpImgObject** object, int32_t image,
                           const KmRect* rect, int32_t mode);
const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject* object);
void* GetBMPImgBitsEntry(KmBmpImgObject* object);
int32_t DeleteBMPImgObject(KmBmpImgObject* object);
int32_t SaveBMPFileEX(int32_t handle, int32_t image, const char* path, const KmRect* rect,
                      int32_t flag);
int32_t AllocCYUVImg(int32_t handle, uint32_t kind);
int32_t IP_ClearImg(int32_t handle, int32_t image);
int32_t LoadBMPFile(int32_t handle, int32_t image, const char* path);
int32_t FreeImg(int32_t handle, int32_t image);

#ifdef __cplusplus
}
#define KM_CHECK_OFFSET(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#else
#define KM_CHECK_OFFSET(type, field, off) _Static_assert(offsetof(type, field) == (off), #type "." #field)
#endif

KM_CHECK_OFFSET(TaskSignalRecord, nDown, 0);
KM_CHECK_OFFSET(TaskSignalRecord, nCancel, 4);
KM_CHECK_OFFSET(TaskSignalRecord, nCount, 12);
KM_CHECK_OFFSET(TaskSignalRecord, nSignalNo, 16);
KM_CHECK_OFFSET(TaskSignalRecord, nCommand, 28);
KM_CHECK_OFFSET(TaskSignalRecord, nParam, 32);
KM_CHECK_OFFSET(ImgTableEntry, nWidth, 20);
KM_CHECK_OFFSET(ImgTableEntry, nHeight, 24);
KM_CHECK_OFFSET(ImgTableEntry, nSaveFlag, 44);
#ifdef __cplusplus
static_assert(sizeof(TaskSignalRecord) == 528, "TaskSignalRecord is 528 bytes");
static_assert(sizeof(TaskSignalRequest) == 20, "TaskSignalRequest is five 32-bit values");
static_assert(sizeof(ImgTableEntry) == 100, "ImgTableEntry is 100 bytes");
#else
_Static_assert(sizeof(TaskSignalRecord) == 528, "TaskSignalRecord is 528 bytes");
_Static_assert(sizeof(ImgTableEntry) == 100, "ImgTableEntry is 100 bytes");
#endif

#endif /* KMIMGLIB_H */
