// A companion module, loaded by its full path for one step and released after it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "Handles.h"

namespace tabeliks {

class CompanionModule {
public:
    // Empty when the file is missing or the loader refuses it.
    static std::optional<CompanionModule> Load(const std::u16string& path);

    // The export with this exact name, or null: the caller skips what is missing.
    template <class Function>
    Function Find(const char* exportName) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_.Get(), exportName)));
    }

private:
    explicit CompanionModule(HMODULE module) : module_(module) {}
    ui::UniqueModule module_;
};

// A module's full path: the base folder (ending with a backslash) and the file name.
std::u16string LibDLL(std::u16string_view baseDir, std::u16string_view fileName);

bool FileExists(const std::u16string& path);

}  // namespace tabeliks
