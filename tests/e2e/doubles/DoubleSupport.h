// What every module double shares: its scenario file (name=value lines beside
// the DLL) and the trace file it appends each call to.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace doubles {

// Reads "<module>.scenario" beside the DLL once.
void Init(HMODULE self, const char* moduleName);
std::optional<std::string> Value(const std::string& name);
std::int32_t IntValue(const std::string& name, std::int32_t fallback);

// Appends "<module> <line>" in UTF-8 to the file the scenario's "trace" names.
void Trace(const std::string& line);

// Writes the scenario's "<name>" (hex bytes) as a ShortText; "<name>.length"
// overrides the length byte. Missing: an empty text.
void WriteShortText(std::uint8_t* buffer, const std::string& name);

std::string Utf8(const wchar_t* text);
std::string Describe(HWND window);

}  // namespace doubles

#define DOUBLE_EXPORT extern "C" __declspec(dllexport)
