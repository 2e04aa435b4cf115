/*
 * Serves one daemon client. Serve polls the client socket and an eventfd. Handle decodes each
 * request and applies it to the BoardSet or to the board behind the connection's handle, and
 * replies go straight back on the socket. Board code on other threads reaches the client through
 * the shared Inbox: a signal delivered to a waiting receiver, or an answer to a raised signal, is
 * first sent directly. When that fails, the work is left for this thread and the eventfd is
 * bumped, after which Serve runs FinishWaitIfReady and SendAnswers. The callbacks hold only a weak
 * pointer to the Inbox, and Release marks it closed. A connection owns at most one handle and one
 * pending wait, and Release gives both back to the board.
 */
#include "Connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kmsim {

using wire::Type;

// Adds one to the eventfd counter. The descriptor is non-blocking and the result is ignored, so a
// notify never blocks the board thread, and several notifies before Serve reads still make one
// wake.
void Connection::Inbox::Notify() const
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
}

Connection::Connection(int socket, BoardSet& boards)
    : m_socket(socket)
    , m_boards(boards)
    , m_inbox(std::make_shared<Inbox>())
{
    // If eventfd fails, the descriptor stays -1 and Serve ends at once.
    m_inbox->eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_inbox->socket = socket;
    // A client that stops reading is dropped instead of holding this thread forever.
    const timeval sendTimeout { 10, 0 };
    setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
}

Connection::~Connection()
{
    Release();
    close(m_socket);
}

// Order matters: the wait is abandoned while the handle still exists on the board, and only then
// is the handle closed. A second call, as the destructor makes after Serve, finds handle 0, no
// board and eventFd -1, and only repeats the shutdown.
void Connection::Release()
{
    // The client sees the end at once, not when the thread is reaped.
    shutdown(m_socket, SHUT_RDWR);
    // The client's handle goes at once, so a signal handed to a receiver
    // that has left goes back to the queue for the next one.
    if (m_board && m_waiting)
        m_board->AbandonWait(m_handle);
    m_waiting = false;
    if (m_handle > 0)
        m_boards.Close(m_handle);
    m_handle = 0;
    m_board = nullptr;
    // Under the inbox mutex, so an answer callback that holds it either finishes before the close
    // or sees open false and sends nothing.
    std::lock_guard lock(m_inbox->mutex);
    m_inbox->open = false;
    if (m_inbox->eventFd >= 0)
        close(m_inbox->eventFd);
    m_inbox->eventFd = -1;
}

void Connection::Stop()
{
    m_stop = true;
    shutdown(m_socket, SHUT_RDWR);
}

// Requests that act through a handle need an open one; without it the callers answer
// KMERR_PARAMETER.
Board* Connection::HandleBoard() const
{
    return m_handle > 0 ? m_board : nullptr;
}

bool Connection::Reply(const wire::BasicReply& reply)
{
    return Out(reply);
}

void Connection::NoteDeliveredWait()
{
    // Under the write mutex: a wake that is sending the reply right now has
    // finished, and its flag tells whether the send went through.
    std::lock_guard write(m_inbox->writeMutex);
    // exchange consumes the flag, so one delivered reply clears one wait; when no wait is pending
    // the flag is left as it is.
    if (m_waiting && m_inbox->waitDelivered.exchange(false))
        m_waiting = false;
}

void Connection::Serve()
{
    const int eventFd = m_inbox->eventFd;
    if (eventFd < 0)
        m_alive = false;
    while (m_alive && !m_stop) {
        // Waits with no timeout; a wake comes from a request, a hangup, Stop's shutdown or an
        // Inbox notify.
        pollfd fds[2] = { { m_socket, POLLIN, 0 }, { eventFd, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Inbox work is done before the socket is read, so a wait reply already sent or queued is
        // settled before the next request is checked against m_waiting.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(eventFd, &count, sizeof count);
            FinishWaitIfReady();
            SendAnswers();
        }
        // Hangups and errors are read too, so a closed peer yields a non-Ok status and ends the
        // loop.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            Message message;
            const ReceiveStatus status = ReceiveMessage(m_socket, message);
            if (status == ReceiveStatus::Malformed)
                std::fprintf(stderr, "kmsimd: dropped a client after a malformed request\n");
            if (status != ReceiveStatus::Ok)
                break;
            // Handle returns false for a rejected request and also when a reply could not be sent;
            // either one ends the client.
            if (!Handle(message)) {
                std::fprintf(stderr,
                    "kmsimd: dropped a client after an invalid request (type %u)\n",
                    static_cast<unsigned>(message.type));
                break;
            }
        }
    }
    // The handle and the wait go back to the board as soon as the loop ends, before the destructor
    // runs.
    Release();
}

// Runs after an Inbox wake and after a cancel. CollectWait yields an outcome only once the board
// has one for this handle, and that record goes to the client as the reply to its pending Receive.
void Connection::FinishWaitIfReady()
{
    NoteDeliveredWait();
    if (!m_waiting || !m_board)
        return;
    const std::optional<WaitOutcome> outcome = m_board->CollectWait(m_handle);
    if (!outcome)
        return;
    m_waiting = false;
    wire::RecordReply reply {};
    FillSignalRecord(reply.record, *outcome, m_board->number());
    m_alive = Out(reply);
    // The receiver left while the signal was on its way (a CloseIPDev from
    // another thread shuts the connection down under the wait). The outcome
    // is out of the board's hands now, so Release would not find it: give
    // the signal back here or the next receiver never gets it.
    if (!m_alive)
        m_board->ReturnUndelivered(*outcome);
}

void Connection::SendAnswers()
{
    // The queue is swapped out under the lock and sent after the lock is released, so a board
    // thread queuing an answer never waits on a socket write.
    std::deque<wire::AnswerEvent> answers;
    {
        std::lock_guard lock(m_inbox->mutex);
        answers.swap(m_inbox->answers);
    }
    for (const wire::AnswerEvent& answer : answers) {
        if (m_alive)
            m_alive = Out(answer, Type::Answer);
    }
}

// Each case first checks the message against its request struct; a mismatch, like an unknown type,
// returns false and drops the client. Otherwise the return value says whether the reply went out.
bool Connection::Handle(const Message& message)
{
    NoteDeliveredWait();
    // While a ReciveTaskSignal waits, the client library sends nothing but a cancel.
    if (m_waiting && message.type != Type::Cancel)
        return false;

    switch (message.type) {
    case Type::Enum: {
        if (!message.Is<wire::Empty>(Type::Enum))
            return false;
        wire::EnumReply reply {};
        // An injected enum fault is reported in place of the board list.
        reply.error = m_boards.TakeEnumFault();
        if (reply.error == 0) {
            const std::vector<int32_t> attached = m_boards.Attached();
            reply.count = static_cast<int32_t>(attached.size());
            std::copy(attached.begin(), attached.end(), reply.boards);
        }
        return Out(reply);
    }
    case Type::Open: {
        if (!message.Is<wire::OpenRequest>(Type::Open))
            return false;
        const auto request = message.As<wire::OpenRequest>();
        wire::BasicReply reply {};
        if (m_handle > 0) {
            reply.error = KMERR_PARAMETER; // one handle per connection
        } else {
            m_handle = m_boards.Open(request.board, request.flags, reply.error);
            // The Board pointer is kept only for a positive handle, so HandleBoard and Release see
            // a handle and its board together.
            m_board = m_handle > 0 ? m_boards.Find(request.board) : nullptr;
            reply.value = m_handle;
        }
        return Reply(reply);
    }
    case Type::Close: {
        if (!message.Is<wire::Empty>(Type::Close))
            return false;
        wire::BasicReply reply { m_handle > 0 ? m_boards.Close(m_handle) : KMERR_PARAMETER, 0 };
        if (reply.error == 0) {
            m_handle = 0;
            m_board = nullptr;
        }
        return Reply(reply);
    }
    case Type::SetConfig: {
        if (!message.Is<wire::SetConfigRequest>(Type::SetConfig))
            return false;
        const auto request = message.As<wire::SetConfigRequest>();
        Board* board = HandleBoard();
        return Reply(
            { board ? board->SetConfig(m_handle, request.kind, request.value) : KMERR_PARAMETER,
                0 });
    }
    case Type::ResetSignal: {
        if (!message.Is<wire::SignalChannelRequest>(Type::ResetSignal))
            return false;
        const auto request = message.As<wire::SignalChannelRequest>();
        Board* board = HandleBoard();
        return Reply(
            { board ? board->ResetSignal(m_handle, request.channel) : KMERR_PARAMETER, 0 });
    }
    // Receive ends in one of three ways: an error reply, an immediate record when BeginWait finds
    // a signal ready, or no reply at all while the wait is pending.
    case Type::Receive: {
        if (!message.Is<wire::SignalChannelRequest>(Type::Receive))
            return false;
        const auto request = message.As<wire::SignalChannelRequest>();
        Board* board = HandleBoard();
        wire::RecordReply reply {};
        if (!board)
            return Out(wire::RecordReply { KMERR_PARAMETER, 0, {} });
        std::optional<WaitOutcome> ready;
        // The callback may run on a board thread after this connection is gone, so it holds only a
        // weak pointer and does nothing once the Inbox is freed.
        const std::weak_ptr<Inbox> inbox = m_inbox;
        reply.error = board->BeginWait(
            m_handle, request.channel,
            [inbox, number = board->number()](const WaitOutcome& outcome) {
                const auto target = inbox.lock();
                if (!target)
                    return false;
                wire::RecordReply delivered {};
                FillSignalRecord(delivered.record, outcome, number);
                // A direct send answers the client from the board's thread; if it fails, the
                // notify lets Serve collect the outcome with CollectWait.
                if (target->TrySendWaitReply(delivered))
                    return true;
                target->Notify();
                return false;
            },
            ready);
        // No error and nothing ready: the reply comes later, and until then Handle accepts only a
        // cancel.
        if (reply.error == 0 && !ready) {
            m_waiting = true;
            return true;
        }
        if (ready)
            FillSignalRecord(reply.record, *ready, board->number());
        return Out(reply);
    }
    case Type::Cancel: {
        if (!message.Is<wire::SignalChannelRequest>(Type::Cancel))
            return false;
        const auto request = message.As<wire::SignalChannelRequest>();
        if (Board* board = HandleBoard())
            board->CancelWait(m_handle, request.channel);
        // Cancel has no reply of its own; any record the board now holds for the wait goes out as
        // the reply to the pending Receive.
        FinishWaitIfReady();
        return m_alive;
    }
    case Type::Respond: {
        if (!message.Is<wire::RespondRequest>(Type::Respond))
            return false;
        const auto request = message.As<wire::RespondRequest>();
        Board* board = HandleBoard();
        return Reply(
            { board ? board->Respond(m_handle, request.signalNo, request.result, request.code)
                    : KMERR_PARAMETER,
                0 });
    }
    case Type::ReadTable: {
        if (!message.Is<wire::ImageRequest>(Type::ReadTable))
            return false;
        const auto request = message.As<wire::ImageRequest>();
        wire::TableReply reply {};
        Board* board = HandleBoard();
        reply.error
            = board ? board->ReadTable(m_handle, request.image, reply.entry) : KMERR_PARAMETER;
        return Out(reply);
    }
    case Type::AccessImage: {
        if (!message.Is<wire::AccessImageRequest>(Type::AccessImage))
            return false;
        const auto request = message.As<wire::AccessImageRequest>();
        const auto op = static_cast<Op>(request.op);
        // Only these three operations reach image memory this way; any other op value drops the
        // client.
        if (op != Op::CreateBMPImgObject && op != Op::SaveBMPFileEX && op != Op::LoadBMPFile)
            return false;
        wire::ImageReply reply {};
        Board* board = HandleBoard();
        std::shared_ptr<SharedImage> memory;
        reply.error = board
            ? board->AccessImage(m_handle, op, request.image, memory, reply.saveFlag)
            : KMERR_PARAMETER;
        // reply.error is 0 only when a board was found, so board is non-null here.
        if (reply.error == 0 && request.reshape != 0)
            reply.error = board->ReshapeImage(
                m_handle, request.image, request.width, request.height, memory);
        if (reply.error != 0)
            return Out(reply);
        reply.image = request.image;
        reply.width = memory->width();
        reply.height = memory->height();
        reply.bitCount = memory->bitCount();
        // The reply carries the image memory's descriptor so that the client can map the pixels.
        return Out(reply, Type::Reply, memory->fd());
    }
    case Type::Alloc: {
        if (!message.Is<wire::AllocRequest>(Type::Alloc))
            return false;
        const auto request = message.As<wire::AllocRequest>();
        wire::BasicReply reply {};
        Board* board = HandleBoard();
        reply.error = board ? board->AllocColourImage(m_handle, request.kind, reply.value)
                            : KMERR_PARAMETER;
        return Reply(reply);
    }
    case Type::ClearImage:
    case Type::FreeImage: {
        if (!message.Is<wire::ImageRequest>(message.type))
            return false;
        const auto request = message.As<wire::ImageRequest>();
        Board* board = HandleBoard();
        if (!board)
            return Reply({ KMERR_PARAMETER, 0 });
        return Reply({ message.type == Type::ClearImage ? board->ClearImage(m_handle, request.image)
                                                        : board->FreeImage(m_handle, request.image),
            0 });
    }
    case Type::Raise: {
        if (!message.Is<wire::RaiseRequest>(Type::Raise))
            return false;
        const auto request = message.As<wire::RaiseRequest>();
        // Raise and the calls below it work by board number and need no handle.
        Board* board = m_boards.Find(request.board);
        const uint32_t tag = request.tag;
        // A plain raise is refused with a Reply. A quiet one gets no Reply, so its refusal goes
        // out as an Answer event with the client's tag and the error in its last field.
        const auto refuse = [&](uint32_t error) {
            if (request.quiet == 0)
                return Reply({ error, 0 });
            return Out(wire::AnswerEvent { tag, request.board, 0, 0, 0, 0, error }, Type::Answer);
        };
        if (!board)
            return refuse(KMERR_PARAMETER);
        const std::weak_ptr<Inbox> inbox = m_inbox;
        const int32_t number = request.board;
        wire::BasicReply reply {};
        reply.error = board->Raise(
            request.command, request.param,
            [inbox, tag, number](const SignalAnswer& answer) {
                const auto target = inbox.lock();
                if (!target)
                    return;
                std::lock_guard lock(target->mutex);
                if (!target->open)
                    return;
                const wire::AnswerEvent event { tag, number, answer.signalNo, answer.result,
                    answer.code, answer.boardDown ? 1 : 0, 0 };
                if (target->TrySend(Type::Answer, event))
                    return;
                target->answers.push_back(event);
                target->Notify();
            },
            reply.value);
        if (reply.error != 0)
            return refuse(reply.error);
        // A quiet raise that succeeded sends nothing now; its only message is the later Answer.
        return request.quiet != 0 || Reply(reply);
    }
    case Type::SetDown: {
        if (!message.Is<wire::SetDownRequest>(Type::SetDown))
            return false;
        const auto request = message.As<wire::SetDownRequest>();
        Board* board = m_boards.Find(request.board);
        if (board)
            board->SetDown(request.down != 0);
        return Reply({ board ? KMERR_NONE : KMERR_PARAMETER, 0 });
    }
    case Type::InjectFault: {
        if (!message.Is<wire::InjectFaultRequest>(Type::InjectFault))
            return false;
        const auto request = message.As<wire::InjectFaultRequest>();
        Board* board = m_boards.Find(request.board);
        // The op must be in range, must be one that can fail and must have a non-negative count; a
        // count of -1 is refused.
        const bool valid = board && request.op < static_cast<uint32_t>(kOpCount)
            && OpCanFail(static_cast<Op>(request.op)) && request.count >= 0;
        if (valid)
            board->InjectFault(static_cast<Op>(request.op), request.code, request.count);
        return Reply({ valid ? KMERR_NONE : KMERR_PARAMETER, 0 });
    }
    case Type::AddImage: {
        if (!message.Is<wire::AddImageRequest>(Type::AddImage))
            return false;
        const auto request = message.As<wire::AddImageRequest>();
        Board* board = m_boards.Find(request.board);
        wire::ImageReply reply {};
        std::shared_ptr<SharedImage> memory;
        reply.error = board ? board->AddImage(request.width, request.height, request.bitCount,
                          request.saveFlag, reply.image, memory)
                            : KMERR_PARAMETER;
        if (reply.error != 0)
            return Out(reply);
        reply.width = memory->width();
        reply.height = memory->height();
        reply.bitCount = memory->bitCount();
        reply.saveFlag = request.saveFlag;
        return Out(reply, Type::Reply, memory->fd());
    }
    case Type::RemoveImage: {
        if (!message.Is<wire::BoardImageRequest>(Type::RemoveImage))
            return false;
        const auto request = message.As<wire::BoardImageRequest>();
        Board* board = m_boards.Find(request.board);
        return Reply({ board ? board->RemoveImage(request.image) : KMERR_PARAMETER, 0 });
    }
    case Type::ListImages: {
        if (!message.Is<wire::BoardRequest>(Type::ListImages))
            return false;
        const auto request = message.As<wire::BoardRequest>();
        Board* board = m_boards.Find(request.board);
        auto reply = std::make_unique<wire::ListReply>();
        reply->error = board ? KMERR_NONE : KMERR_PARAMETER;
        if (board) {
            for (const ImageInfo& image : board->Images()) {
                if (reply->count == kMaxImagesPerBoard)
                    break;
                reply->images[reply->count++] = wire::ImageRow { image.number, image.width,
                    image.height, image.bitCount, image.saveFlag };
            }
        }
        return Out(*reply);
    }
    case Type::Status: {
        if (!message.Is<wire::Empty>(Type::Status))
            return false;
        wire::StatusReply reply {};
        for (const int32_t number : m_boards.Attached()) {
            const BoardStatus s = m_boards.Find(number)->Status();
            reply.boards[reply.count++] = wire::StatusRow { s.number, s.down ? 1 : 0, s.tool,
                s.handles, s.waiting, s.images, s.queuedSignals, s.unanswered };
        }
        return Out(reply);
    }
    default:
        return false;
    }
}

} // namespace kmsim
