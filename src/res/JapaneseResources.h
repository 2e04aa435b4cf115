#pragma once

#include "res/ResourceModule.h"

#include <cstddef>

namespace res {

// The built-in Japanese resources.
extern const StringResource kJapaneseStrings[];
extern const std::size_t kJapaneseStringCount;
const DialogTemplate* JapaneseDialogs();
std::size_t JapaneseDialogCount();

} // namespace res
