#pragma once

#include "Board.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kmsim {

// The boards of one unit (numbers 0 to 15, any of them attached) and the
// handles open on them. Handles are unique across the unit.
//
// Threading: safe from any thread; boards live as long as the set.
class BoardSet {
public:
    // Numbers outside 0..15 and repeats are ignored.
    explicit BoardSet(const std::vector<int32_t>& attached);

    // Attached board numbers, ascending.
    std::vector<int32_t> Attached() const;
    Board* Find(int32_t board) const;

    // Opens a handle on `board`; 0 and `error` set on failure.
    int32_t Open(int32_t board, uint32_t flags, uint32_t& error);
    uint32_t Close(int32_t handle);
    // The board the handle is open on, or null.
    Board* BoardOf(int32_t handle) const;
    // Takes an injected EnumAttachIPDev fault from the first board that has one.
    uint32_t TakeEnumFault();

private:
    std::array<std::unique_ptr<Board>, KM_MAX_BOARDS> m_boards;
    mutable std::mutex m_mutex;
    std::map<int32_t, int32_t> m_handleBoard;
    int32_t m_nextHandle = 1;
};

} // namespace kmsim
