/*
 * Holds up to KM_MAX_BOARDS boards in a fixed array indexed by board number, and maps every open
 * handle to the board it was opened on. Open reserves a handle number under the set's mutex, asks
 * the board outside that mutex, and releases the number if the board refuses. Close drops the
 * mapping only when the board accepted the close. Lookups take the set's mutex but never call into
 * a board while holding it, so a board's own lock is never taken inside the set's.
 */
#include "BoardSet.h"

namespace kmsim {

BoardSet::BoardSet(const std::vector<int32_t>& attached)
{
    for (const int32_t number : attached) {
        // Out-of-range numbers are dropped and a repeat keeps the first Board, so {2, 2, 20}
        // attaches board 2 only.
        if (number >= 0 && number < KM_MAX_BOARDS && !m_boards[size_t(number)])
            m_boards[size_t(number)] = std::make_unique<Board>(number);
    }
}

std::vector<int32_t> BoardSet::Attached() const
{
    std::vector<int32_t> numbers;
    // Walking the array by index yields the numbers in ascending order.
    for (const auto& board : m_boards) {
        if (board)
            numbers.push_back(board->number());
    }
    return numbers;
}

Board* BoardSet::Find(int32_t board) const
{
    return board >= 0 && board < KM_MAX_BOARDS ? m_boards[size_t(board)].get() : nullptr;
}

int32_t BoardSet::Open(int32_t board, uint32_t flags, uint32_t& error)
{
    Board* target = Find(board);
    if (!target) {
        error = KMERR_PARAMETER;
        return 0;
    }
    int32_t handle = 0;
    {
        std::lock_guard lock(m_mutex);
        // Skips numbers still in use and wraps from INT32_MAX to 1, so handle 0, the failure value
        // Open returns, and negative numbers are never given out.
        while (m_handleBoard.count(m_nextHandle) != 0)
            m_nextHandle = m_nextHandle == INT32_MAX ? 1 : m_nextHandle + 1;
        handle = m_nextHandle;
        m_nextHandle = m_nextHandle == INT32_MAX ? 1 : m_nextHandle + 1;
        m_handleBoard[handle] = board;
    }
    // The board is called with the set's mutex released; the handle is already mapped, so a
    // concurrent BoardOf on it finds this board.
    error = target->Open(handle, flags);
    if (error != 0) {
        std::lock_guard lock(m_mutex);
        m_handleBoard.erase(handle);
        return 0;
    }
    return handle;
}

uint32_t BoardSet::Close(int32_t handle)
{
    Board* board = BoardOf(handle);
    if (!board)
        return KMERR_PARAMETER;
    const uint32_t error = board->Close(handle);
    // On failure the mapping stays, since the board still holds the handle.
    if (error == 0) {
        std::lock_guard lock(m_mutex);
        m_handleBoard.erase(handle);
    }
    return error;
}

Board* BoardSet::BoardOf(int32_t handle) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_handleBoard.find(handle);
    return it == m_handleBoard.end() ? nullptr : Find(it->second);
}

uint32_t BoardSet::TakeEnumFault()
{
    // Each call consumes one count from the lowest-numbered board that has a fault left; with 2 on
    // board 0 and 1 on board 1, three enumerations fail.
    for (const auto& board : m_boards) {
        if (board) {
            if (const uint32_t code = board->TakeFault(Op::EnumAttachIPDev); code != 0)
                return code;
        }
    }
    return 0;
}

} // namespace kmsim
