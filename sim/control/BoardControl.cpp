/*
 * The board side of the simulator talks to the daemon over one socket, and a single reader thread
 * sorts out what comes back. Request holds m_requestMutex for a whole exchange: it sends, then
 * sleeps on m_replied until ReadLoop parks the Reply payload and any descriptor in m_reply. Call
 * wraps that exchange with fixed-size request and reply structs. Raised signals are tracked by
 * tag: a promise goes into m_answers before the raise is sent, and ReadLoop resolves it when the
 * matching Answer event arrives. When the socket ends, ReadLoop clears m_connected, resolves every
 * open promise as Lost and wakes any waiting request.
 */
#include "BoardControl.h"

#include "board/BmpCodec.h"
#include "ipc/Socket.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace kmsim {

using wire::Type;

std::unique_ptr<BoardControl> BoardControl::Connect()
{
    const int fd = ConnectToDaemon();
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<BoardControl>(new BoardControl(fd));
}

BoardControl::BoardControl(int fd)
    : m_fd(fd)
{
    // m_reader is declared last, so the mutexes, flags and answer map that the thread uses are
    // built before it starts.
    m_reader = std::thread([this] { ReadLoop(); });
}

BoardControl::~BoardControl()
{
    // shutdown makes the reader's blocking receive fail so that join can return; the descriptor is
    // closed only after the join, so the reader never touches a closed or reused number.
    shutdown(m_fd, SHUT_RDWR);
    m_reader.join();
    close(m_fd);
}

void BoardControl::ReadLoop()
{
    for (;;) {
        Message message;
        if (ReceiveMessage(m_fd, message) != ReceiveStatus::Ok)
            break;
        // Answers are matched by tag; an event whose tag is no longer in m_answers, such as one
        // erased after a failed RaiseAsync, is dropped.
        if (message.Is<wire::AnswerEvent>(Type::Answer)) {
            const auto event = message.As<wire::AnswerEvent>();
            std::lock_guard lock(m_mutex);
            auto it = m_answers.find(event.tag);
            if (it == m_answers.end())
                continue;
            RaiseResult result;
            // error wins over boardDown: an event with a nonzero error and boardDown 1 becomes
            // Refused.
            result.outcome = event.error != 0 ? RaiseResult::Outcome::Refused
                : event.boardDown != 0        ? RaiseResult::Outcome::BoardDown
                                              : RaiseResult::Outcome::Answered;
            result.error = event.error;
            result.signalNo = event.signalNo;
            result.result = event.result;
            result.code = event.code;
            it->second.set_value(result);
            m_answers.erase(it);
        } else if (message.type == Type::Reply) {
            std::lock_guard lock(m_mutex);
            m_reply = std::move(message.payload);
            m_replyFd = message.TakeFd();
            m_replied.notify_all();
        } else {
            break;
        }
    }
    // A default RaiseResult has outcome Lost, so every pending raise resolves as Lost; clearing
    // m_connected makes a waiting or later Request return KMERR_NO_DRIVER.
    std::lock_guard lock(m_mutex);
    m_connected = false;
    for (auto& [tag, promise] : m_answers)
        promise.set_value(RaiseResult {});
    m_answers.clear();
    m_replied.notify_all();
}

uint32_t BoardControl::Request(
    uint16_t type, const void* payload, size_t length, std::vector<uint8_t>& reply, int* fd)
{
    // Held across the send and the wait, so the next reply the reader parks belongs to this
    // request.
    std::lock_guard request(m_requestMutex);
    if (!SendMessage(m_fd, static_cast<Type>(type), payload, length))
        return KMERR_NO_DRIVER;
    std::unique_lock lock(m_mutex);
    m_replied.wait(lock, [this] { return m_reply.has_value() || !m_connected; });
    if (!m_reply)
        return KMERR_NO_DRIVER;
    reply = std::move(*m_reply);
    m_reply.reset();
    const int received = std::exchange(m_replyFd, -1);
    if (fd)
        *fd = received;
    else if (received >= 0)
        close(received);
    return KMERR_NONE;
}

template <typename Q, typename R>
uint32_t BoardControl::Call(uint16_t type, const Q& request, R& reply, int* fd)
{
    std::vector<uint8_t> bytes;
    const size_t length = std::is_empty_v<Q> ? 0 : sizeof request;
    if (const uint32_t error = Request(type, &request, length, bytes, fd); error != 0)
        return error;
    // A reply of the wrong size is a protocol error: any descriptor that came with it is closed
    // and KMERR_DRIVER is returned.
    if (bytes.size() != sizeof reply) {
        if (fd && *fd >= 0)
            close(std::exchange(*fd, -1));
        return KMERR_DRIVER;
    }
    std::memcpy(&reply, bytes.data(), sizeof reply);
    return reply.error;
}

// The promise is registered under a fresh tag before the raise is sent, so an answer that arrives
// before Call returns still finds it; on failure the tag is erased and pending is reset.
uint32_t BoardControl::RaiseAsync(int32_t board, int32_t command, int32_t param, Pending& pending)
{
    uint32_t tag = 0;
    {
        std::lock_guard lock(m_mutex);
        tag = m_nextTag++;
        pending.answer = m_answers[tag].get_future().share();
    }
    wire::BasicReply reply {};
    const uint32_t error
        = Call(uint16_t(Type::Raise), wire::RaiseRequest { board, command, param, tag, 0 }, reply);
    if (error != 0) {
        std::lock_guard lock(m_mutex);
        m_answers.erase(tag);
        pending = Pending {};
        return error;
    }
    pending.signalNo = reply.value;
    return KMERR_NONE;
}

// Sends with the quiet flag set, for which the daemon writes no Reply, so this skips
// m_requestMutex and the reply slot; a refusal comes back as an Answer event carrying the error.
std::shared_future<RaiseResult> BoardControl::RaiseQuietly(
    int32_t board, int32_t command, int32_t param)
{
    std::shared_future<RaiseResult> answer;
    uint32_t tag = 0;
    {
        std::lock_guard lock(m_mutex);
        tag = m_nextTag++;
        answer = m_answers[tag].get_future().share();
        if (!m_connected) {
            // The shared future keeps the value after the promise is erased, so the caller sees
            // Lost at once.
            m_answers[tag].set_value(RaiseResult {});
            m_answers.erase(tag);
            return answer;
        }
    }
    const wire::RaiseRequest request { board, command, param, tag, 1 };
    // One datagram: it cannot interleave with a request another thread sends.
    if (!Send(m_fd, Type::Raise, request)) {
        std::lock_guard lock(m_mutex);
        if (auto it = m_answers.find(tag); it != m_answers.end()) {
            it->second.set_value(RaiseResult {});
            m_answers.erase(it);
        }
    }
    return answer;
}

uint32_t BoardControl::Raise(int32_t board, int32_t command, int32_t param,
    std::chrono::milliseconds timeout, RaiseResult& result)
{
    Pending pending;
    if (const uint32_t error = RaiseAsync(board, command, param, pending); error != 0)
        return error;
    // On timeout the tag stays in m_answers, and a later answer resolves a future that this call
    // no longer holds.
    if (pending.answer.wait_for(timeout) != std::future_status::ready) {
        result = RaiseResult {};
        result.outcome = RaiseResult::Outcome::TimedOut;
        result.signalNo = pending.signalNo;
        return KMERR_NONE;
    }
    result = pending.answer.get();
    // Only Lost becomes an error code; Refused, BoardDown and TimedOut return KMERR_NONE and are
    // told apart by result.outcome.
    return result.outcome == RaiseResult::Outcome::Lost ? KMERR_NO_DRIVER : KMERR_NONE;
}

uint32_t BoardControl::SetDown(int32_t board, bool down)
{
    wire::BasicReply reply {};
    return Call(uint16_t(Type::SetDown), wire::SetDownRequest { board, down ? 1 : 0 }, reply);
}

uint32_t BoardControl::InjectFault(int32_t board, Op op, uint32_t code, int32_t count)
{
    wire::BasicReply reply {};
    return Call(uint16_t(Type::InjectFault),
        wire::InjectFaultRequest { board, static_cast<uint32_t>(op), code, count }, reply);
}

uint32_t BoardControl::AddImage(
    int32_t board, const ImagePixels& pixels, int32_t& image, int32_t saveFlag)
{
    // pixels.bits must hold exactly stride times height bytes; anything else is refused before the
    // daemon is asked.
    if (pixels.bits.size() != size_t(pixels.stride()) * size_t(pixels.height))
        return KMERR_PARAMETER;
    wire::ImageReply reply {};
    int fd = -1;
    const uint32_t error = Call(uint16_t(Type::AddImage),
        wire::AddImageRequest { board, pixels.width, pixels.height, pixels.bitCount, saveFlag },
        reply, &fd);
    if (error != 0) {
        if (fd >= 0)
            close(fd);
        return error;
    }
    if (fd < 0)
        return KMERR_DRIVER;
    uint32_t mapError = 0;
    const auto memory
        = SharedImage::Map(fd, reply.width, reply.height, reply.bitCount, true, mapError);
    if (!memory)
        return mapError;
    // The mapped size follows the dimensions in the daemon's reply, so the copy takes the smaller
    // of the two sizes.
    std::memcpy(memory->bits(), pixels.bits.data(), std::min(memory->size(), pixels.bits.size()));
    image = reply.image;
    return KMERR_NONE;
}

uint32_t BoardControl::LoadBmpFile(
    int32_t board, const std::string& path, int32_t& image, bool mono)
{
    DecodedBmp picture;
    if (const uint32_t error = ReadBmpFile(path.c_str(), picture); error != 0)
        return error;
    ImagePixels pixels = mono ? ImagePixels::Grey(picture.width, picture.height)
                              : ImagePixels::Colour(picture.width, picture.height);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            // picture.bgr is packed three bytes per pixel with no row padding: in a 4-pixel-wide
            // image, pixel (2, 1) starts at (1 * 4 + 2) * 3 = 18.
            const uint8_t* p
                = picture.bgr.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
            if (mono)
                pixels.SetGrey(
                    x, y, static_cast<uint8_t>((114u * p[0] + 587u * p[1] + 299u * p[2]) / 1000u));
            else
                pixels.SetRgb(x, y, p[2], p[1], p[0]);
        }
    }
    return AddImage(board, pixels, image);
}

uint32_t BoardControl::RemoveImage(int32_t board, int32_t image)
{
    wire::BasicReply reply {};
    return Call(uint16_t(Type::RemoveImage), wire::BoardImageRequest { board, image }, reply);
}

uint32_t BoardControl::ListImages(int32_t board, std::vector<ImageInfo>& images)
{
    auto reply = std::make_unique<wire::ListReply>();
    if (const uint32_t error
        = Call(uint16_t(Type::ListImages), wire::BoardRequest { board }, *reply);
        error != 0)
        return error;
    images.clear();
    // The daemon's count is capped at the array size, so a bad count cannot read past the rows.
    for (int32_t i = 0; i < reply->count && i < kMaxImagesPerBoard; ++i) {
        const wire::ImageRow& row = reply->images[i];
        images.push_back(
            ImageInfo { row.number, row.width, row.height, row.bitCount, row.saveFlag });
    }
    return KMERR_NONE;
}

uint32_t BoardControl::Status(std::vector<BoardStatus>& boards)
{
    wire::StatusReply reply {};
    if (const uint32_t error = Call(uint16_t(Type::Status), wire::Empty {}, reply); error != 0)
        return error;
    boards.clear();
    for (int32_t i = 0; i < reply.count && i < KM_MAX_BOARDS; ++i) {
        const wire::StatusRow& row = reply.boards[i];
        boards.push_back(BoardStatus { row.number, row.down != 0, row.tool, row.handles,
            row.waiting, row.images, row.queuedSignals, row.unanswered });
    }
    return KMERR_NONE;
}

bool BoardControl::WaitForReceivers(int32_t board, int32_t count, std::chrono::milliseconds timeout)
{
    // The unit has no wait-change event for the board side; a short poll of
    // the status is cheap and only runs in tests and tools.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls Status every 2 ms and checks at least once even with a zero timeout; it gives up when
    // the status call fails, the board is not listed or the deadline has passed.
    for (;;) {
        std::vector<BoardStatus> boards;
        if (Status(boards) != KMERR_NONE)
            return false;
        const auto it = std::find_if(boards.begin(), boards.end(),
            [board](const BoardStatus& status) { return status.number == board; });
        if (it == boards.end())
            return false;
        if (it->waiting >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace kmsim
