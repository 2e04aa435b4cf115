// The device library as the viewer links it: every operation goes to the
// simulated unit (kmsimd) over its Unix socket. Each OpenIPDev is a
// connection of its own; image pixels come as shared memory, so a read is a
// single copy. Files are read and written here, in the calling process.
//
// Threading: calls on one handle are serialised by the handle's call mutex;
// CancelTaskSignal is the exception, it only sends (under the write mutex)
// so it can end a ReciveTaskSignal that another thread is blocked in.

#include "board/BmpCodec.h"
#include "board/BmpImgObject.h"
#include "board/Operation.h"
#include "board/SharedImage.h"
#include "ipc/Socket.h"

#include <kmimglib.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kmsim::Op;
using kmsim::wire::Type;

// Each thread has its own last error. It is set only on failure, so a successful call leaves the
// previous code in place until ClearIPError.
thread_local uint32_t t_lastError = KMERR_NONE;

// Records `code` and returns `failure`, so each operation can return its own failure value in one
// step: 0 for calls that return a count or handle, -1 for the rest.
int32_t Fail(uint32_t code, int32_t failure)
{
    t_lastError = code;
    return failure;
}

// One connection to the daemon, holding at most one handle.
class Link {
public:
    explicit Link(int fd)
        : m_fd(fd)
    {
    }
    // The Link owns the fd, so the fd closes only when the last shared_ptr to the Link goes; a
    // call running on another thread keeps it open.
    ~Link() { close(m_fd); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends a request and receives its reply of type `R`. Returns the
    // reply's error, or KMERR_DRIVER when the connection failed.
    template <typename Q, typename R>
    uint32_t Call(Type type, const Q& request, R& reply, int* fd = nullptr)
    {
        // m_call keeps each request paired with its reply; without it two threads could read each
        // other's replies.
        std::lock_guard call(m_call);
        return CallLocked(type, request, reply, fd);
    }

    // Like Call, but gives up at once when another call is in progress.
    template <typename Q, typename R>
    std::optional<uint32_t> TryCall(Type type, const Q& request, R& reply)
    {
        // CloseIPDev uses this so it never blocks behind a wait that another thread is inside on
        // the same handle.
        std::unique_lock call(m_call, std::try_to_lock);
        if (!call.owns_lock())
            return std::nullopt;
        return CallLocked(type, request, reply, nullptr);
    }

    template <typename Q> bool SendOnly(Type type, const Q& request)
    {
        // Takes only m_write, so it can send while another thread holds m_call and is blocked
        // reading a reply.
        std::lock_guard write(m_write);
        return kmsim::Send(m_fd, type, request);
    }

    // Ends the connection; a call blocked on it returns with KMERR_DRIVER.
    void Shutdown() { shutdown(m_fd, SHUT_RDWR); }

private:
    template <typename Q, typename R>
    uint32_t CallLocked(Type type, const Q& request, R& reply, int* fd)
    {
        {
            // m_write is released before the receive, so SendOnly can slip a cancel in while this
            // call waits for its reply.
            std::lock_guard write(m_write);
            if (!kmsim::Send(m_fd, type, request))
                return KMERR_DRIVER;
        }
        kmsim::Message message;
        // A closed connection, or any message other than a Reply carrying R, counts as a driver
        // failure.
        if (kmsim::ReceiveMessage(m_fd, message) != kmsim::ReceiveStatus::Ok
            || !message.Is<R>(Type::Reply))
            return KMERR_DRIVER;
        reply = message.As<R>();
        // The fd is taken even when reply.error is set, so the caller owns it, and must close it,
        // in either case.
        if (fd)
            *fd = message.TakeFd();
        return reply.error;
    }

    const int m_fd;
    std::mutex m_call;
    std::mutex m_write;
};

std::mutex g_linksMutex;
// Allocated once and never freed, so the map stays usable even during static destruction.
std::map<int32_t, std::shared_ptr<Link>>& Links()
{
    static auto* links = new std::map<int32_t, std::shared_ptr<Link>>();
    return *links;
}

// Returns a shared copy, so the Link stays alive after the map lock is released even if CloseIPDev
// removes it meanwhile.
std::shared_ptr<Link> FindLink(int32_t handle)
{
    std::lock_guard lock(g_linksMutex);
    auto it = Links().find(handle);
    return it == Links().end() ? nullptr : it->second;
}

std::shared_ptr<Link> Connect(uint32_t& error)
{
    // Each call opens a new connection; failing to reach the daemon is reported as
    // KMERR_NO_DRIVER.
    const int fd = kmsim::ConnectToDaemon();
    if (fd < 0) {
        error = KMERR_NO_DRIVER;
        return nullptr;
    }
    return std::make_shared<Link>(fd);
}

// Mappings of recently read board images. Mapping 5 MB afresh for every
// read costs more than the copy itself, so a mapping is kept while its
// memory (known by the memfd's inode) stays the one the daemon hands out.
// The few entries kept hold freed images' memory until they are evicted.
class MappingCache {
public:
    std::shared_ptr<kmsim::SharedImage> Map(
        int fd, const kmsim::wire::ImageReply& reply, bool writable, uint32_t& error)
    {
        struct stat st { };
        // Every failure path closes `fd`, as SharedImage::Map does, so the caller gives up the fd
        // in all cases.
        if (fstat(fd, &st) != 0) {
            close(fd);
            error = KMERR_DRIVER;
            return nullptr;
        }
        std::lock_guard lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            const kmsim::SharedImage& image = *it->memory;
            // A hit needs the same inode and device, the same access and the same format, because
            // the cached mapping was sized from that format.
            if (it->inode == st.st_ino && it->device == st.st_dev && it->writable == writable
                && image.width() == reply.width && image.height() == reply.height
                && image.bitCount() == reply.bitCount) {
                // The received fd refers to memory the cached entry already maps, so it is closed,
                // and the entry moves to the front as most recent.
                close(fd);
                Entry entry = *it;
                m_entries.erase(it);
                m_entries.insert(m_entries.begin(), entry);
                return entry.memory;
            }
        }
        auto memory = kmsim::SharedImage::Map(
            fd, reply.width, reply.height, reply.bitCount, writable, error);
        if (!memory)
            return nullptr;
        m_entries.insert(m_entries.begin(), Entry { st.st_ino, st.st_dev, writable, memory });
        // At most four mappings are kept; the least recently used is dropped, and its memory is
        // unmapped once no object still shares it.
        if (m_entries.size() > kEntries)
            m_entries.pop_back();
        return memory;
    }

private:
    static constexpr size_t kEntries = 4;
    struct Entry {
        ino_t inode;
        dev_t device;
        bool writable;
        std::shared_ptr<kmsim::SharedImage> memory;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries; // most recent first
};

MappingCache& Mappings()
{
    static auto* cache = new MappingCache();
    return *cache;
}

// Asks for an image's memory on behalf of `op` and maps it.
uint32_t MapImage(Link& link, Op op, int32_t image, bool writable, int32_t reshapeWidth,
    int32_t reshapeHeight, std::shared_ptr<kmsim::SharedImage>& memory)
{
    // The reshape flag is 1 only for a positive width; LoadBMPFile passes the file's size, and
    // other callers pass 0, 0.
    kmsim::wire::AccessImageRequest request { image, static_cast<uint16_t>(op),
        static_cast<uint16_t>(reshapeWidth > 0 ? 1 : 0), reshapeWidth, reshapeHeight };
    kmsim::wire::ImageReply reply {};
    int fd = -1;
    const uint32_t error = link.Call(Type::AccessImage, request, reply, &fd);
    if (error != 0) {
        if (fd >= 0)
            close(fd);
        return error;
    }
    // A success that carries no descriptor cannot be mapped, so it is treated as a driver failure.
    if (fd < 0)
        return KMERR_DRIVER;
    uint32_t mapError = 0;
    memory = Mappings().Map(fd, reply, writable, mapError);
    return memory ? KMERR_NONE : mapError;
}

// Runs a request that answers with a BasicReply on the handle's connection.
template <typename Q>
int32_t Simple(
    int32_t handle, Type type, const Q& request, int32_t failure, int32_t* value = nullptr)
{
    // A handle not in the map, closed or never opened, fails with KMERR_PARAMETER before anything
    // is sent.
    const std::shared_ptr<Link> link = FindLink(handle);
    if (!link)
        return Fail(KMERR_PARAMETER, failure);
    kmsim::wire::BasicReply reply {};
    if (const uint32_t error = link->Call(type, request, reply); error != 0)
        return Fail(error, failure);
    // `value` is written only on success, so on failure the caller's variable keeps its initial
    // value.
    if (value)
        *value = reply.value;
    return 0;
}

} // namespace

extern "C" {

int32_t DisableIPErrorMessage(void)
{
    // Returns 0 without contacting the daemon, and so leaves the last error alone.
    return 0;
}

int32_t DisableIPErrorSkip(void)
{
    return 0;
}

int32_t EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS])
{
    // A null array fails before any connection is made.
    if (!boards)
        return Fail(KMERR_PARAMETER, 0);
    uint32_t error = 0;
    // Enumeration uses a connection of its own, which closes when `link` goes out of scope at
    // return.
    const std::shared_ptr<Link> link = Connect(error);
    if (!link)
        return Fail(error, 0);
    kmsim::wire::EnumReply reply {};
    if ((error = link->Call(Type::Enum, kmsim::wire::Empty {}, reply)) != 0)
        return Fail(error, 0);
    // A count outside 1..KM_MAX_BOARDS is refused before the copy, so memcpy never writes past
    // `boards`; the unused slots are zeroed first.
    if (reply.count <= 0 || reply.count > KM_MAX_BOARDS)
        return Fail(KMERR_BOARD_COUNT, 0);
    std::memset(boards, 0, sizeof(int32_t) * KM_MAX_BOARDS);
    std::memcpy(boards, reply.boards, sizeof(int32_t) * size_t(reply.count));
    return reply.count;
}

int32_t OpenIPDev(int32_t board, uint32_t flags)
{
    uint32_t error = 0;
    const std::shared_ptr<Link> link = Connect(error);
    if (!link)
        return Fail(error, 0);
    kmsim::wire::BasicReply reply {};
    if ((error = link->Call(Type::Open, kmsim::wire::OpenRequest { board, flags }, reply)) != 0)
        return Fail(error, 0);
    // A handle must be positive, since 0 is this call's failure value.
    if (reply.value <= 0)
        return Fail(KMERR_DRIVER, 0);
    std::lock_guard lock(g_linksMutex);
    // The connection is kept only once the open has succeeded; on every earlier return it closes
    // with its last shared_ptr.
    Links()[reply.value] = link;
    return reply.value;
}

int32_t CloseIPDev(int32_t handle)
{
    std::shared_ptr<Link> link;
    {
        // The handle leaves the map first, so no new call on it can start while it is being
        // closed.
        std::lock_guard lock(g_linksMutex);
        auto it = Links().find(handle);
        if (it == Links().end())
            return Fail(KMERR_PARAMETER, -1);
        link = it->second;
        Links().erase(it);
    }
    kmsim::wire::BasicReply reply {};
    const std::optional<uint32_t> error = link->TryCall(Type::Close, kmsim::wire::Empty {}, reply);
    if (!error) {
        // Another thread is inside a call on this handle (a wait): ending
        // the connection ends that call, and the daemon closes the handle.
        link->Shutdown();
        return 0;
    }
    // A refusal from the daemon means the handle is still open there, so the link is put back;
    // KMERR_DRIVER means the connection is gone, and the handle counts as closed.
    if (*error != 0 && *error != KMERR_DRIVER) {
        std::lock_guard lock(g_linksMutex);
        Links()[handle] = link; // the handle stays open
        return Fail(*error, -1);
    }
    link->Shutdown();
    // Either way the connection is ended, but a driver error is still reported as -1.
    return *error == 0 ? 0 : Fail(*error, -1);
}

uint32_t GetIPLastError(void)
{
    // Per thread: an error raised on another thread is not seen here.
    return t_lastError;
}

int32_t ClearIPError(void)
{
    t_lastError = KMERR_NONE;
    return 0;
}

int32_t SetConfigType(
    int32_t handle, int32_t kind, int32_t value, int32_t arg1, int32_t arg2, int32_t* out)
{
    const int32_t result = Simple(
        handle, Type::SetConfig, kmsim::wire::SetConfigRequest { kind, value, arg1, arg2 }, -1);
    // `out` is set to 0 only on success; on failure it is left as it was.
    if (result == 0 && out)
        *out = 0;
    return result;
}

int32_t ResetTaskSignal(int32_t handle, int32_t channel, int32_t flags, int32_t* out)
{
    const int32_t result = Simple(
        handle, Type::ResetSignal, kmsim::wire::SignalChannelRequest { channel, flags }, -1);
    if (result == 0 && out)
        *out = 0;
    return result;
}

int32_t ReciveTaskSignal(int32_t handle, const TaskSignalRequest* request, TaskSignalRecord* record)
{
    // The call below blocks until the daemon replies; a CancelTaskSignal or CloseIPDev from
    // another thread can end it early.
    if (!request || !record)
        return Fail(KMERR_PARAMETER, -1);
    const std::shared_ptr<Link> link = FindLink(handle);
    if (!link)
        return Fail(KMERR_PARAMETER, -1);
    kmsim::wire::RecordReply reply {};
    const uint32_t error = link->Call(Type::Receive,
        kmsim::wire::SignalChannelRequest { request->nChannel, request->nWaitMode }, reply);
    if (error != 0)
        return Fail(error, -1);
    // The record is written only on success.
    std::memcpy(record, &reply.record, sizeof *record);
    return 0;
}

int32_t CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags)
{
    // Only KM_SIGNAL_CHANNEL is accepted, and it is checked before the handle lookup.
    if (channel != KM_SIGNAL_CHANNEL)
        return Fail(KMERR_PARAMETER, -1);
    const std::shared_ptr<Link> link = FindLink(handle);
    if (!link)
        return Fail(KMERR_PARAMETER, -1);
    // Sends without waiting for a reply, so success means only that the request was written, not
    // that a wait was ended.
    if (!link->SendOnly(Type::Cancel, kmsim::wire::SignalChannelRequest { channel, flags }))
        return Fail(KMERR_DRIVER, -1);
    return 0;
}

int32_t SignalRespons(
    int32_t handle, int32_t signalNo, int32_t result, const int32_t* values, int32_t count)
{
    // count must lie in 0..16, but only values[0] travels, as the code; count 3 sends values[0]
    // and the number 3.
    if (count < 0 || count > 16 || (count > 0 && !values))
        return Fail(KMERR_PARAMETER, -1);
    const int32_t code = count > 0 ? values[0] : 0;
    return Simple(
        handle, Type::Respond, kmsim::wire::RespondRequest { signalNo, result, code, count }, -1);
}

int32_t ReadImgTable(int32_t handle, int32_t image, ImgTableEntry* entry)
{
    if (!entry)
        return Fail(KMERR_PARAMETER, -1);
    // The entry is zeroed first, so a failure never leaves stale fields in it.
    std::memset(entry, 0, sizeof *entry);
    const std::shared_ptr<Link> link = FindLink(handle);
    if (!link)
        return Fail(KMERR_PARAMETER, -1);
    kmsim::wire::TableReply reply {};
    if (const uint32_t error
        = link->Call(Type::ReadTable, kmsim::wire::ImageRequest { image }, reply);
        error != 0)
        return Fail(error, -1);
    std::memcpy(entry, &reply.entry, sizeof *entry);
    return 0;
}

int32_t CreateBMPImgObject(
    int32_t handle, KmBmpImgObject** object, int32_t image, const KmRect* rect, int32_t mode)
{
    // Cleared before validation, so a failed call never leaves a stale object pointer.
    if (object)
        *object = nullptr;
    if (!object || !rect || (mode != 0 && mode != 1))
        return Fail(KMERR_PARAMETER, -1);
    const std::shared_ptr<Link> link = FindLink(handle);
    if (!link)
        return Fail(KMERR_PARAMETER, -1);
    std::shared_ptr<kmsim::SharedImage> memory;
    // Mapped read-only, since the object only reads the board image within `rect`.
    uint32_t error = MapImage(*link, Op::CreateBMPImgObject, image, false, 0, 0, memory);
    if (error != 0)
        return Fail(error, -1);
    *object = kmsim::CreateBmpImgObject(*memory, *rect, error);
    return *object ? 0 : Fail(error, -1);
}

const DibInfo* GetBMPImgInfoEntry(KmBmpImgObject* object)
{
    if (!kmsim::IsLiveBmpImgObject(object)) {
        t_lastError = KMERR_PARAMETER;
        return nullptr;
    }
    return object->info;
}

void* GetBMPImgBitsEntry(KmBmpImgObject* object)
{
    if (!kmsim::IsLiveBmpImgObject(object)) {
        t_lastError = KMERR_PARAMETER;
        return nullptr;
    }
    return object->bits;
}

int32_t DeleteBMPImgObject(KmBmpImgObject* object)
{
    return kmsim::DeleteBmpImgObject(object) ? 0 : Fail(KMERR_PARAMETER, -1);
}

int32_t SaveBMPFileEX(
    int32_t handle, int32_t image, const char* path, const KmRect* rect, int32_t flag)
{
    if (!rect || (flag != 0 && flag != 1))
        return Fail(KMERR_PARAMETER, -1);
    const std::shared_ptr<Link> link = FindLink(handle);
    if (!link)
        return Fail(KMERR_PARAMETER, -1);
    std::shared_ptr<kmsim::SharedImage> memory;
    uint32_t error = MapImage(*link, Op::SaveBMPFileEX, image, false, 0, 0, memory);
    // The rectangle is checked against the mapped image before any file is written.
    if (error == 0 && !kmsim::ValidSaveRect(*memory, *rect))
        error = KMERR_PARAMETER;
    if (error == 0)
        error = kmsim::WriteFileAtomically(path, kmsim::EncodeBmp(*memory, *rect));
    return error == 0 ? 0 : Fail(error, -1);
}

int32_t AllocCYUVImg(int32_t handle, uint32_t kind)
{
    int32_t image = 0;
    // Returns the new image number, or 0 on failure; the -1 from Simple is not passed out.
    if (Simple(handle, Type::Alloc, kmsim::wire::AllocRequest { kind }, -1, &image) != 0)
        return 0;
    return image;
}

int32_t IP_ClearImg(int32_t handle, int32_t image)
{
    return Simple(handle, Type::ClearImage, kmsim::wire::ImageRequest { image }, -1);
}

int32_t LoadBMPFile(int32_t handle, int32_t image, const char* path)
{
    const std::shared_ptr<Link> link = FindLink(handle);
    if (!link)
        return Fail(KMERR_PARAMETER, -1);
    kmsim::DecodedBmp picture;
    // The file is decoded before the daemon is asked, so an unreadable file never touches the
    // board image.
    uint32_t error = kmsim::ReadBmpFile(path, picture);
    std::shared_ptr<kmsim::SharedImage> memory;
    if (error == 0)
        error
            = MapImage(*link, Op::LoadBMPFile, image, true, picture.width, picture.height, memory);
    if (error != 0)
        return Fail(error, -1);
    // The pixels go straight into the memory the daemon shares, with no further request.
    kmsim::StorePicture(picture, *memory);
    return 0;
}

int32_t FreeImg(int32_t handle, int32_t image)
{
    return Simple(handle, Type::FreeImage, kmsim::wire::ImageRequest { image }, -1);
}

} // extern "C"
