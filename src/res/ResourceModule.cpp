/*
 * Tracks which resource module supplies texts and dialogs, and loads language libraries at run
 * time. A library is opened with dlopen, its exported entry point is called to get its module, and
 * the handle is kept open so the module's pointers stay valid. The English library is searched for
 * relative to the program's own directory.
 */
#include "res/ResourceModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef TARVO_INSTALL_LIBDIR
// If the build does not define a library folder, it defaults to "lib".
#define TARVO_INSTALL_LIBDIR "lib"
#endif

namespace res {

namespace {

const ResourceModule*& ActivePointer()
{
    // The pointer starts as null; until SetActiveModule is called, the built-in module is active.
    static const ResourceModule* active = nullptr;
    return active;
}

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    // On Linux, /proc/self/exe links to the running program. If it cannot be read, the empty path
    // makes LoadEnglishLibrary give up.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return self.parent_path();
}

} // namespace

const ResourceModule& ActiveModule()
{
    const ResourceModule* active = ActivePointer();
    return active != nullptr ? *active : BuiltInModule();
}

void SetActiveModule(const ResourceModule& module)
{
    // Only the address is stored, so the module passed in must outlive every later ActiveModule
    // call. Library modules and static modules both do.
    ActivePointer() = &module;
}

const ResourceModule* LoadResourceLibrary(const std::string& path)
{
    // RTLD_LOCAL keeps the library's own symbols out of the program's way.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    // The entry point is looked up by its unmangled C name.
    void* symbol = dlsym(handle, kModuleEntryPoint);
    if (symbol == nullptr) {
        dlclose(handle);
        return nullptr;
    }
    const auto entry = reinterpret_cast<ModuleEntryPoint>(symbol);
    const ResourceModule* module = entry();
    // A module without strings is rejected, and its library is closed again.
    if (module == nullptr || module->strings == nullptr) {
        dlclose(handle);
        return nullptr;
    }
    // The handle is never stored or closed, so the library stays loaded for the rest of the run.
    return module;
}

const ResourceModule* LoadEnglishLibrary()
{
    static constexpr const char* kFileName = "libtarvo_res_eng.so";
    const std::filesystem::path programDir = ProgramDirectory();
    if (programDir.empty())
        return nullptr;
    // The candidates are tried in order: the program's own folder, then the configured library
    // folder beside the bin folder, then "lib" beside it.
    const std::array<std::filesystem::path, 3> candidates = {
        programDir / kFileName,
        programDir.parent_path() / TARVO_INSTALL_LIBDIR / kFileName,
        programDir.parent_path() / "lib" / kFileName,
    };
    for (const auto& candidate : candidates) {
        std::error_code error;
        // The error_code overload reports a missing or unreadable path through `error` instead of
        // throwing, and such a path is simply skipped.
        if (!std::filesystem::is_regular_file(candidate, error))
            continue;
        // A file that exists but fails to load does not stop the search; the next candidate is
        // tried.
        if (const ResourceModule* module = LoadResourceLibrary(candidate.string()))
            return module;
    }
    return nullptr;
}

} // namespace res
