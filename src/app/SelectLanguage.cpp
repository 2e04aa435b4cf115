/*
 * Reads the machine-wide Lang value. Only 1 makes the English resource library active; a missing
 * key or value counts as 0 and keeps the built-in resources.
 */
#include "app/SelectLanguage.h"

#include "platform/SettingsLayout.h"
#include "platform/SettingsStore.h"
#include "res/ResourceModule.h"

void SelectLanguage()
{
    uint32_t lang = 0;
    if (auto key = platform::RegistryKey::Open(
            platform::RegistryRoot::LocalMachine, platform::settings::kToolKey)) {
        lang = key->QueryDword(platform::settings::kLang).value_or(0);
    }
    if (lang != 1)
        return;
    // The library stays loaded until the process ends.
    if (const res::ResourceModule* english = res::LoadEnglishLibrary())
        res::SetActiveModule(*english);
}
