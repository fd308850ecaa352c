// The sign-in module's exports. Every function follows the Windows API calling
// convention (stdcall on 32-bit Windows); a ShortText result comes back in a
// buffer passed as the first argument.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ShortText.h"

namespace tabeliks::signin {

constexpr char16_t kFileName[] = u"portal_gate.dll";

using ShowSingleNonModalFormL = void(WINAPI*)(HWND owner, std::int32_t mode);
using Pmid = std::int32_t(WINAPI*)();
using PStatusW1 = std::int32_t(WINAPI*)();
using ShortTextResult = void(WINAPI*)(ShortText* result);  // pDname1, pTname1, pTmail1
using FormCloseLDLL = void(WINAPI*)();

// What the program hands to ShowSingleNonModalFormL.
constexpr std::int32_t kFormMode = 12;

}  // namespace tabeliks::signin
