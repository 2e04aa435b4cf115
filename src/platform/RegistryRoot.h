#pragma once

namespace platform {

// The two roots of the settings store: machine-wide and the current user's.
enum class RegistryRoot { LocalMachine, CurrentUser };

} // namespace platform
