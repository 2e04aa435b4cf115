#pragma once

#include "board/Board.h"

#include <kmimglib.h>

#include <cstdint>

// The messages between the daemon and its clients. Every message is one
// datagram of a Unix SOCK_SEQPACKET socket: a header, then the payload of
// its type, of exactly that payload's size. Image memory travels as a file
// descriptor beside the message. Fields are host-endian: both ends run on
// the same machine.
namespace kmsim::wire {

inline constexpr uint32_t kMagic = 0x314D534Bu; // "KSM1"
inline constexpr size_t kMaxMessage = 16384;

enum class Type : uint16_t {
    // C operations, on a connection that holds at most one handle.
    Enum = 1,
    Open,
    Close,
    SetConfig,
    ResetSignal,
    Receive,
    Cancel, // no reply: it ends the Receive in progress
    Respond,
    ReadTable,
    AccessImage,
    Alloc,
    ClearImage,
    FreeImage,
    // Board side, naming the board.
    Raise = 32,
    SetDown,
    InjectFault,
    AddImage,
    RemoveImage,
    ListImages,
    Status,
    // From the daemon.
    Reply = 64,
    Answer, // a raised signal's answer, on the raiser's connection
};

struct Header {
    uint32_t magic;
    uint16_t type;
    uint16_t reserved;
    uint32_t length; // payload bytes after the header
};

struct Empty { };

struct BasicReply {
    uint32_t error;
    int32_t value;
};

struct EnumReply {
    uint32_t error;
    int32_t count;
    int32_t boards[KM_MAX_BOARDS];
};

struct OpenRequest {
    int32_t board;
    uint32_t flags;
};

struct SetConfigRequest {
    int32_t kind;
    int32_t value;
    int32_t arg1;
    int32_t arg2;
};

struct SignalChannelRequest { // ResetSignal, Receive, Cancel
    int32_t channel;
    int32_t flags;
};

struct RecordReply {
    uint32_t error;
    int32_t value;
    TaskSignalRecord record;
};

struct RespondRequest {
    int32_t signalNo;
    int32_t result;
    int32_t code;
    int32_t count;
};

struct ImageRequest { // ReadTable, ClearImage, FreeImage
    int32_t image;
};

struct TableReply {
    uint32_t error;
    int32_t value;
    ImgTableEntry entry;
};

struct AccessImageRequest {
    int32_t image;
    uint16_t op; // CreateBMPImgObject, SaveBMPFileEX or LoadBMPFile
    uint16_t reshape; // 1: give the image this size first (a load)
    int32_t width;
    int32_t height;
};

// Comes with the image memory's descriptor when error is 0.
struct ImageReply {
    uint32_t error;
    int32_t image;
    int32_t width;
    int32_t height;
    int32_t bitCount;
    int32_t saveFlag;
};

struct AllocRequest {
    uint32_t kind;
};

struct RaiseRequest {
    int32_t board;
    int32_t command;
    int32_t param;
    uint32_t tag;
    uint32_t quiet; // 1: no reply; a refusal comes as an AnswerEvent with its error
};

struct AnswerEvent {
    uint32_t tag;
    int32_t board;
    int32_t signalNo;
    int32_t result;
    int32_t code;
    int32_t boardDown;
    uint32_t error; // the raise was refused (quiet raises only)
};

struct SetDownRequest {
    int32_t board;
    int32_t down;
};

struct InjectFaultRequest {
    int32_t board;
    uint32_t op;
    uint32_t code;
    int32_t count;
};

struct AddImageRequest {
    int32_t board;
    int32_t width;
    int32_t height;
    int32_t bitCount;
    int32_t saveFlag;
};

struct BoardImageRequest { // RemoveImage
    int32_t board;
    int32_t image;
};

struct BoardRequest { // ListImages
    int32_t board;
};

struct ImageRow {
    int32_t number;
    int32_t width;
    int32_t height;
    int32_t bitCount;
    int32_t saveFlag;
};

struct ListReply {
    uint32_t error;
    int32_t count;
    ImageRow images[kMaxImagesPerBoard];
};

struct StatusRow {
    int32_t number;
    int32_t down;
    int32_t tool;
    int32_t handles;
    int32_t waiting;
    int32_t images;
    int32_t queuedSignals;
    int32_t unanswered;
};

struct StatusReply {
    uint32_t error;
    int32_t count;
    StatusRow boards[KM_MAX_BOARDS];
};

static_assert(sizeof(ListReply) + sizeof(Header) <= kMaxMessage);

} // namespace kmsim::wire
