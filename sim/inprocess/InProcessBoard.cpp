/*
 * Implements the device library's C operations directly in the caller's process, over a set of
 * simulated boards. Every operation first logs a Call, then consumes any script queued for its Op
 * by FailNext or ReturnNext, and only when none is queued forwards to the Board found by handle.
 * Failures store a code per calling thread, and GetIPLastError reads that code back. A board-side
 * half lets a caller raise signals, wait for their answers and wait for ReciveTaskSignal callers
 * to block. m_mutex with m_changed guards the scripts, the log, the errors, the answers and the
 * receiver counts.
 */
#include "InProcessBoard.h"

#include "board/BmpCodec.h"
#include "board/BmpImgObject.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using kmsim::Op;

// Renders the op's name from OpName followed by the arguments, comma-separated, and then the path
// in quotes when one was logged; args {2,0} with no path give name(2,0).
std::string InProcessBoard::Call::Text() const
{
    std::string text(kmsim::OpName(op));
    text += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(args[i]);
    }
    if (!path.empty()) {
        if (!args.empty())
            text += ',';
        text += '"' + path + '"';
    }
    text += ')';
    return text;
}

InProcessBoard::InProcessBoard(const std::vector<int32_t>& boards)
    : m_boards(boards)
{
}

InProcessBoard::~InProcessBoard() = default;

// --- Scripting and log ----------------------------------------------------------

void InProcessBoard::FailNext(Op op, uint32_t code, int32_t count)
{
    std::lock_guard lock(m_mutex);
    // A failing script makes the next count calls of op fail with code; scripts queue behind
    // earlier ones for the same op.
    m_scripts[op].push_back(Script { true, 0, code, count });
}

void InProcessBoard::ReturnNext(Op op, int32_t value, int32_t count, uint32_t error)
{
    std::lock_guard lock(m_mutex);
    // A returning script yields value; a nonzero error is also stored as the thread's last error
    // by Scripted.
    m_scripts[op].push_back(Script { false, value, error, count });
}

std::optional<InProcessBoard::Script> InProcessBoard::TakeScript(Op op)
{
    std::lock_guard lock(m_mutex);
    auto it = m_scripts.find(op);
    if (it == m_scripts.end())
        return std::nullopt;
    auto& queue = it->second;
    // Scripts with a count of zero or less are dropped unused, so FailNext(op, code, 0) has no
    // effect.
    while (!queue.empty() && queue.front().count <= 0)
        queue.pop_front();
    if (queue.empty())
        return std::nullopt;
    Script script = queue.front();
    // Hands out a copy and decrements the front entry: with count 2 the same script answers two
    // calls and is then removed.
    if (--queue.front().count <= 0)
        queue.pop_front();
    return script;
}

void InProcessBoard::Log(Op op, std::vector<int64_t> args, const char* path)
{
    std::lock_guard lock(m_mutex);
    // A null path is logged as empty, which Text then leaves out.
    m_calls.push_back(Call { op, std::move(args), path ? std::string(path) : std::string() });
}

std::vector<InProcessBoard::Call> InProcessBoard::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<InProcessBoard::Call> InProcessBoard::CallsOf(Op op) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Call> calls;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(calls),
        [op](const Call& call) { return call.op == op; });
    return calls;
}

int InProcessBoard::CountOf(Op op) const
{
    return static_cast<int>(CallsOf(op).size());
}

int InProcessBoard::IndexOf(Op op, int from) const
{
    std::lock_guard lock(m_mutex);
    // A negative from is treated as 0; the result indexes Calls(), or is -1 when op does not occur
    // at or after from.
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < m_calls.size(); ++i) {
        if (m_calls[i].op == op)
            return static_cast<int>(i);
    }
    return -1;
}

void InProcessBoard::ClearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void InProcessBoard::SetError(uint32_t code)
{
    std::lock_guard lock(m_mutex);
    // Keyed by thread id, so concurrent callers each keep their own last error.
    m_lastError[std::this_thread::get_id()] = code;
}

std::optional<int32_t> InProcessBoard::Scripted(Op op, int32_t failure)
{
    const std::optional<Script> script = TakeScript(op);
    if (!script)
        return std::nullopt;
    // A returned value with a nonzero code still sets the error, so a script can return a value
    // and leave an error behind.
    if (script->fail || script->code != 0)
        SetError(script->code);
    return script->fail ? failure : script->value;
}

int32_t InProcessBoard::Fail(uint32_t code, int32_t failure)
{
    SetError(code);
    return failure;
}

kmsim::Board* InProcessBoard::BoardOf(int32_t handle, uint32_t& error)
{
    kmsim::Board* board = m_boards.BoardOf(handle);
    // An unknown handle becomes KMERR_PARAMETER; callers still check the returned pointer
    // themselves.
    if (!board)
        error = KMERR_PARAMETER;
    return board;
}

// --- Board side -------------------------------------------------------------------

kmsim::Board& InProcessBoard::BoardAt(int32_t board)
{
    kmsim::Board* found = m_boards.Find(board);
    // The board-side helpers throw for an unattached number, where the C operations report errors
    // instead.
    if (!found)
        throw std::out_of_range("board not attached");
    return *found;
}

int32_t InProcessBoard::Raise(int32_t command, int32_t param, int32_t board)
{
    kmsim::Board* target = m_boards.Find(board);
    // Zero means no signal was raised: either the board is not attached or its Raise failed.
    if (!target)
        return 0;
    int32_t signalNo = 0;
    // The answer may arrive on another thread; it is stored under (board, signalNo) so WaitAnswer
    // finds it even if it came before the wait began.
    const auto sink = [this, board](const kmsim::SignalAnswer& answer) {
        std::lock_guard lock(m_mutex);
        m_answers[{ board, answer.signalNo }] = answer;
        m_changed.notify_all();
    };
    return target->Raise(command, param, sink, signalNo) == 0 ? signalNo : 0;
}

std::optional<kmsim::SignalAnswer> InProcessBoard::WaitAnswer(
    int32_t signalNo, std::chrono::milliseconds timeout, int32_t board)
{
    std::unique_lock lock(m_mutex);
    const auto key = std::make_pair(board, signalNo);
    // Gives nullopt on timeout. Answers are never removed, so waiting twice on the same signal
    // returns the same answer.
    if (!m_changed.wait_for(lock, timeout, [&] { return m_answers.count(key) != 0; }))
        return std::nullopt;
    return m_answers[key];
}

bool InProcessBoard::WaitForReceivers(
    int32_t count, std::chrono::milliseconds timeout, int32_t board)
{
    std::unique_lock lock(m_mutex);
    // Counts callers currently blocked in ReciveTaskSignal on that board, so a caller can wait
    // until a receiver is parked before raising.
    return m_changed.wait_for(lock, timeout, [&] { return m_receivers[board] >= count; });
}

void InProcessBoard::SetDown(bool down, int32_t board)
{
    BoardAt(board).SetDown(down);
}

int32_t InProcessBoard::AddImage(const kmsim::ImagePixels& pixels, int32_t board, int32_t saveFlag)
{
    int32_t image = 0;
    std::shared_ptr<kmsim::SharedImage> memory;
    // Returns 0 when the board refuses the image or when the pixel buffer's size differs from the
    // memory the board allotted; short-circuiting keeps memory from being read after a refusal.
    if (BoardAt(board).AddImage(
            pixels.width, pixels.height, pixels.bitCount, saveFlag, image, memory)
            != 0
        || pixels.bits.size() != memory->size())
        return 0;
    std::memcpy(memory->bits(), pixels.bits.data(), memory->size());
    return image;
}

// --- DeviceLibrary -------------------------------------------------------------------

int32_t InProcessBoard::DisableIPErrorMessage()
{
    Log(Op::DisableIPErrorMessage, {});
    // Unlike the ops below, this one uses TakeScript directly, so a returned value that carries an
    // error code sets no last error.
    if (auto script = TakeScript(Op::DisableIPErrorMessage))
        return script->fail ? Fail(script->code, -1) : script->value;
    return 0;
}

int32_t InProcessBoard::DisableIPErrorSkip()
{
    Log(Op::DisableIPErrorSkip, {});
    if (auto script = TakeScript(Op::DisableIPErrorSkip))
        return script->fail ? Fail(script->code, -1) : script->value;
    return 0;
}

int32_t InProcessBoard::EnumAttachIPDev(int32_t boards[KM_MAX_BOARDS])
{
    Log(Op::EnumAttachIPDev, {});
    // A script replaces the whole call, including the null-pointer check below.
    if (const auto scripted = Scripted(Op::EnumAttachIPDev, 0))
        return *scripted;
    if (!boards)
        return Fail(KMERR_PARAMETER, 0);
    // A nonzero enumeration fault from the board set fails the call with that code.
    if (const uint32_t fault = m_boards.TakeEnumFault(); fault != 0)
        return Fail(fault, 0);
    const std::vector<int32_t> attached = m_boards.Attached();
    // Zeroes all KM_MAX_BOARDS slots before copying the attached numbers to the front, so unused
    // slots read 0.
    std::fill(boards, boards + KM_MAX_BOARDS, 0);
    std::copy(attached.begin(), attached.end(), boards);
    return static_cast<int32_t>(attached.size());
}

int32_t InProcessBoard::OpenIPDev(int32_t board, uint32_t flags)
{
    Log(Op::OpenIPDev, { board, flags });
    if (const auto scripted = Scripted(Op::OpenIPDev, 0))
        return *scripted;
    uint32_t error = 0;
    const int32_t handle = m_boards.Open(board, flags, error);
    // Any handle above zero is success; otherwise the call returns 0 with the board set's error.
    return handle > 0 ? handle : Fail(error, 0);
}

int32_t InProcessBoard::CloseIPDev(int32_t handle)
{
    Log(Op::CloseIPDev, { handle });
    if (const auto scripted = Scripted(Op::CloseIPDev, -1))
        return *scripted;
    const uint32_t error = m_boards.Close(handle);
    return error == 0 ? 0 : Fail(error, -1);
}

uint32_t InProcessBoard::GetIPLastError()
{
    Log(Op::GetIPLastError, {});
    // A failing script answers with its code, any other with its value as the code; neither
    // changes the stored error.
    if (auto script = TakeScript(Op::GetIPLastError))
        return static_cast<uint32_t>(script->fail ? script->code : uint32_t(script->value));
    std::lock_guard lock(m_mutex);
    auto it = m_lastError.find(std::this_thread::get_id());
    // A thread that never failed reads KMERR_NONE.
    return it == m_lastError.end() ? KMERR_NONE : it->second;
}

int32_t InProcessBoard::ClearIPError()
{
    Log(Op::ClearIPError, {});
    if (const auto scripted = Scripted(Op::ClearIPError, -1))
        return *scripted;
    // Clears only the calling thread's error.
    SetError(KMERR_NONE);
    return 0;
}

int32_t InProcessBoard::SetConfigType(
    int32_t handle, int32_t kind, int32_t value, int32_t arg1, int32_t arg2, int32_t* out)
{
    Log(Op::SetConfigType, { handle, kind, value, arg1, arg2 });
    if (const auto scripted = Scripted(Op::SetConfigType, -1))
        return *scripted;
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (board)
        error = board->SetConfig(handle, kind, value);
    if (error != 0)
        return Fail(error, -1);
    // out is optional and is set to 0 on success.
    if (out)
        *out = 0;
    return 0;
}

int32_t InProcessBoard::ResetTaskSignal(
    int32_t handle, int32_t channel, int32_t flags, int32_t* out)
{
    Log(Op::ResetTaskSignal, { handle, channel, flags });
    if (const auto scripted = Scripted(Op::ResetTaskSignal, -1))
        return *scripted;
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (board)
        error = board->ResetSignal(handle, channel);
    if (error != 0)
        return Fail(error, -1);
    if (out)
        *out = 0;
    return 0;
}

int32_t InProcessBoard::ReciveTaskSignal(
    int32_t handle, const TaskSignalRequest* request, TaskSignalRecord* record)
{
    // With a null request the channel is logged as 0.
    Log(Op::ReciveTaskSignal, { handle, request ? request->nChannel : 0 });
    if (const auto scripted = Scripted(Op::ReciveTaskSignal, -1))
        return *scripted;
    if (!request || !record)
        return Fail(KMERR_PARAMETER, -1);
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (!board)
        return Fail(error, -1);

    // The wake state lives on this stack frame while the board calls wake later from another
    // thread, so the lambda captures by reference and must be done before this function returns.
    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    bool woken = false;
    // Runs under the board's lock; notifies while holding wakeMutex so this
    // frame cannot be left before the notification is done.
    const auto wake = [&](const kmsim::WaitOutcome&) {
        std::lock_guard lock(wakeMutex);
        woken = true;
        wakeCondition.notify_all();
        return false;
    };
    std::optional<kmsim::WaitOutcome> outcome;
    // BeginWait either finishes at once and fills outcome, or leaves outcome empty, in which case
    // the result is fetched with CollectWait after the wake.
    error = board->BeginWait(handle, request->nChannel, wake, outcome);
    if (error != 0)
        return Fail(error, -1);
    if (!outcome) {
        {
            std::lock_guard lock(m_mutex);
            // Counted only while actually blocking, so WaitForReceivers sees this caller just
            // before it sleeps.
            ++m_receivers[board->number()];
            m_changed.notify_all();
        }
        {
            std::unique_lock lock(wakeMutex);
            // Waits without a timeout; only a wake from the board ends this wait.
            wakeCondition.wait(lock, [&] { return woken; });
        }
        {
            std::lock_guard lock(m_mutex);
            --m_receivers[board->number()];
        }
        // If CollectWait still gives no outcome, the record reports a cancelled wait.
        outcome = board->CollectWait(handle);
    }
    FillSignalRecord(*record,
        outcome.value_or(kmsim::WaitOutcome { kmsim::WaitOutcome::Kind::Cancelled }),
        board->number());
    return 0;
}

int32_t InProcessBoard::CancelTaskSignal(int32_t handle, int32_t channel, int32_t flags)
{
    Log(Op::CancelTaskSignal, { handle, channel, flags });
    if (const auto scripted = Scripted(Op::CancelTaskSignal, -1))
        return *scripted;
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (board)
        error = board->CancelWait(handle, channel);
    return error == 0 ? 0 : Fail(error, -1);
}

int32_t InProcessBoard::SignalRespons(
    int32_t handle, int32_t signalNo, int32_t result, const int32_t* values, int32_t count)
{
    // Only the first of the values reaches the board; count must be 0 to 16, and values must be
    // non-null when count is positive.
    const int32_t code = values && count > 0 ? values[0] : 0;
    Log(Op::SignalRespons, { handle, signalNo, result, code, count });
    if (const auto scripted = Scripted(Op::SignalRespons, -1))
        return *scripted;
    if (count < 0 || count > 16 || (count > 0 && !values))
        return Fail(KMERR_PARAMETER, -1);
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (board)
        error = board->Respond(handle, signalNo, result, code);
    return error == 0 ? 0 : Fail(error, -1);
}

int32_t InProcessBoard::ReadImgTable(int32_t handle, int32_t image, ImgTableEntry* entry)
{
    Log(Op::ReadImgTable, { handle, image });
    if (const auto scripted = Scripted(Op::ReadImgTable, -1))
        return *scripted;
    if (!entry)
        return Fail(KMERR_PARAMETER, -1);
    std::memset(entry, 0, sizeof *entry);
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (board)
        error = board->ReadTable(handle, image, *entry);
    return error == 0 ? 0 : Fail(error, -1);
}

int32_t InProcessBoard::CreateBMPImgObject(
    int32_t handle, KmBmpImgObject** object, int32_t image, const KmRect* rect, int32_t mode)
{
    Log(Op::CreateBMPImgObject,
        { handle, image, rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
            rect ? rect->bottom : 0, mode });
    // Cleared before scripting, so a scripted result always leaves *object null.
    if (object)
        *object = nullptr;
    if (const auto scripted = Scripted(Op::CreateBMPImgObject, -1))
        return *scripted;
    // mode must be 0 or 1; the board is then asked for the image's memory for this op.
    if (!object || !rect || (mode != 0 && mode != 1))
        return Fail(KMERR_PARAMETER, -1);
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    std::shared_ptr<kmsim::SharedImage> memory;
    int32_t saveFlag = 0;
    if (board)
        error = board->AccessImage(handle, Op::CreateBMPImgObject, image, memory, saveFlag);
    if (error != 0)
        return Fail(error, -1);
    *object = kmsim::CreateBmpImgObject(*memory, *rect, error);
    // A null object from CreateBmpImgObject fails with the error it set.
    return *object ? 0 : Fail(error, -1);
}

const DibInfo* InProcessBoard::GetBMPImgInfoEntry(KmBmpImgObject* object)
{
    Log(Op::GetBMPImgInfoEntry, { reinterpret_cast<intptr_t>(object) });
    // These two getters are never scripted; an object that IsLiveBmpImgObject rejects gives null
    // and KMERR_PARAMETER.
    if (!kmsim::IsLiveBmpImgObject(object)) {
        SetError(KMERR_PARAMETER);
        return nullptr;
    }
    return object->info;
}

void* InProcessBoard::GetBMPImgBitsEntry(KmBmpImgObject* object)
{
    Log(Op::GetBMPImgBitsEntry, { reinterpret_cast<intptr_t>(object) });
    if (!kmsim::IsLiveBmpImgObject(object)) {
        SetError(KMERR_PARAMETER);
        return nullptr;
    }
    return object->bits;
}

int32_t InProcessBoard::DeleteBMPImgObject(KmBmpImgObject* object)
{
    Log(Op::DeleteBMPImgObject, { reinterpret_cast<intptr_t>(object) });
    if (const auto scripted = Scripted(Op::DeleteBMPImgObject, -1))
        return *scripted;
    // Deleting an object that is not live fails with KMERR_PARAMETER.
    return kmsim::DeleteBmpImgObject(object) ? 0 : Fail(KMERR_PARAMETER, -1);
}

int32_t InProcessBoard::SaveBMPFileEX(
    int32_t handle, int32_t image, const char* path, const KmRect* rect, int32_t flag)
{
    Log(Op::SaveBMPFileEX,
        { handle, image, rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
            rect ? rect->bottom : 0, flag },
        path);
    if (const auto scripted = Scripted(Op::SaveBMPFileEX, -1))
        return *scripted;
    if (!rect || (flag != 0 && flag != 1))
        return Fail(KMERR_PARAMETER, -1);
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    std::shared_ptr<kmsim::SharedImage> memory;
    int32_t saveFlag = 0;
    if (board)
        error = board->AccessImage(handle, Op::SaveBMPFileEX, image, memory, saveFlag);
    // The rectangle is checked against the image before encoding, and the file is written only
    // when every step so far has succeeded.
    if (error == 0 && !kmsim::ValidSaveRect(*memory, *rect))
        error = KMERR_PARAMETER;
    if (error == 0)
        error = kmsim::WriteFileAtomically(path, kmsim::EncodeBmp(*memory, *rect));
    return error == 0 ? 0 : Fail(error, -1);
}

int32_t InProcessBoard::AllocCYUVImg(int32_t handle, uint32_t kind)
{
    Log(Op::AllocCYUVImg, { handle, kind });
    if (const auto scripted = Scripted(Op::AllocCYUVImg, 0))
        return *scripted;
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    int32_t image = 0;
    if (board)
        error = board->AllocColourImage(handle, kind, image);
    // Returns the new image number, or 0 on failure.
    return error == 0 ? image : Fail(error, 0);
}

int32_t InProcessBoard::IP_ClearImg(int32_t handle, int32_t image)
{
    Log(Op::IP_ClearImg, { handle, image });
    if (const auto scripted = Scripted(Op::IP_ClearImg, -1))
        return *scripted;
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (board)
        error = board->ClearImage(handle, image);
    return error == 0 ? 0 : Fail(error, -1);
}

int32_t InProcessBoard::LoadBMPFile(int32_t handle, int32_t image, const char* path)
{
    Log(Op::LoadBMPFile, { handle, image }, path);
    if (const auto scripted = Scripted(Op::LoadBMPFile, -1))
        return *scripted;
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (!board)
        return Fail(error, -1);
    kmsim::DecodedBmp picture;
    // The file is decoded before the board is touched, so a file that cannot be read leaves the
    // image as it was.
    if (error = kmsim::ReadBmpFile(path, picture); error != 0)
        return Fail(error, -1);
    std::shared_ptr<kmsim::SharedImage> memory;
    int32_t saveFlag = 0;
    error = board->AccessImage(handle, Op::LoadBMPFile, image, memory, saveFlag);
    // The image is reshaped to the picture's width and height before StorePicture fills memory.
    if (error == 0)
        error = board->ReshapeImage(handle, image, picture.width, picture.height, memory);
    if (error != 0)
        return Fail(error, -1);
    kmsim::StorePicture(picture, *memory);
    return 0;
}

int32_t InProcessBoard::FreeImg(int32_t handle, int32_t image)
{
    Log(Op::FreeImg, { handle, image });
    if (const auto scripted = Scripted(Op::FreeImg, -1))
        return *scripted;
    uint32_t error = 0;
    kmsim::Board* board = BoardOf(handle, error);
    if (board)
        error = board->FreeImage(handle, image);
    return error == 0 ? 0 : Fail(error, -1);
}
