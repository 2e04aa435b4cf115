#pragma once

#include "res/DialogTemplate.h"

#include <cstddef>
#include <string>

namespace res {

struct StringResource {
    int id;
    const char* text; // UTF-8
};

// One set of resources: the built-in Japanese one, or a language library
// loaded at start-up. Both carry the same ids.
struct ResourceModule {
    const char* language;
    const StringResource* strings;
    std::size_t stringCount;
    const DialogTemplate* dialogs;
    std::size_t dialogCount;
};

// The symbol a language library exports; it returns its module, which lives
// as long as the library stays loaded.
inline constexpr const char* kModuleEntryPoint = "tarvo_res_module";
using ModuleEntryPoint = const ResourceModule* (*)();

// The resources compiled into the program.
const ResourceModule& BuiltInModule();

// The module all texts and dialogs are taken from: the built-in one until a
// library is made active.
const ResourceModule& ActiveModule();
void SetActiveModule(const ResourceModule& module);

// Loads a language library and returns its module, or null when the file is
// missing or is not such a library. A loaded library is never unloaded: the
// texts handed out point into it.
const ResourceModule* LoadResourceLibrary(const std::string& path);

// Looks for the English library next to the program, then in the library
// folders beside its bin folder, and loads the first one found.
const ResourceModule* LoadEnglishLibrary();

} // namespace res
