/*
 * Loads a companion module by its full path with the system's error boxes turned off, builds
 * module paths by plain joining, and checks that a path names an existing file rather than a
 * folder.
 */
#include "CompanionModule.h"

#include "WideText.h"

namespace tabeliks {

std::optional<CompanionModule> CompanionModule::Load(const std::u16string& path) {
    const std::wstring widePath = ui::ToWide(path);
    // No "cannot load" box from the system: a refused module is skipped silently.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(widePath.c_str());
    // The old mode comes back right after the load, so the suppression covers only this one call.
    SetErrorMode(oldMode);
    if (module == nullptr) return std::nullopt;
    return CompanionModule(module);
}

std::u16string LibDLL(std::u16string_view baseDir, std::u16string_view fileName) {
    return std::u16string(baseDir) + std::u16string(fileName);
}

bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(ui::ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace tabeliks
