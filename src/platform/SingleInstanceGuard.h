#pragma once

namespace platform {
// Placeholder until the guard lands.
class SingleInstanceGuard {
};
class NamedEvent {
};
} // namespace platform
