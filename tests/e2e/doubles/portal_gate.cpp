// Sign-in module double. Built in variants that leave exports out
// (OMIT_SHOW, OMIT_PMID, OMIT_STATUS, OMIT_NAMES, OMIT_CLOSE).
#include <cstdint>
#include <string>

#include "DoubleSupport.h"

// Stands in for the sign-in module during end-to-end runs. Each export records its call and its
// arguments through doubles::Trace, then returns or writes values looked up by the export's own
// name through doubles::IntValue and doubles::WriteShortText. Process attach sets up the shared
// support under the name portal_gate and records the path the module was loaded from. Detach
// records whether a window of class TabeliksForm still exists. Variants built with the OMIT_
// macros leave the matching exports out.
BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        doubles::Init(self, "portal_gate");
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(self, path, MAX_PATH);
        doubles::Trace("loaded " + doubles::Utf8(path));
    } else if (reason == DLL_PROCESS_DETACH) {
        // The main window exists by now: the module outlives its creation.
        doubles::Trace(std::string("unloaded main-window=") + (FindWindowW(L"TabeliksForm", nullptr) ? "yes" : "no"));
    }
    return TRUE;
}

#ifndef OMIT_SHOW
DOUBLE_EXPORT void WINAPI ShowSingleNonModalFormL(HWND owner, std::int32_t mode) {
    doubles::Trace("ShowSingleNonModalFormL owner=" + doubles::Describe(owner) + " mode=" + std::to_string(mode));
}
#endif

#ifndef OMIT_PMID
DOUBLE_EXPORT std::int32_t WINAPI pmid() {
    doubles::Trace("pmid");
    // The value comes from doubles::IntValue under the export's own name, with 0 as the fallback
    // it is given.
    return doubles::IntValue("pmid", 0);
}
#endif

#ifndef OMIT_STATUS
DOUBLE_EXPORT std::int32_t WINAPI pStatusW1() {
    doubles::Trace("pStatusW1");
    return doubles::IntValue("pStatusW1", 0);
}
#endif

#ifndef OMIT_NAMES
DOUBLE_EXPORT void WINAPI pDname1(std::uint8_t* result) {
    doubles::Trace("pDname1");
    doubles::WriteShortText(result, "pDname1");
}
DOUBLE_EXPORT void WINAPI pTname1(std::uint8_t* result) {
    doubles::Trace("pTname1");
    doubles::WriteShortText(result, "pTname1");
}
DOUBLE_EXPORT void WINAPI pTmail1(std::uint8_t* result) {
    doubles::Trace("pTmail1");
    doubles::WriteShortText(result, "pTmail1");
}
#endif

#ifndef OMIT_CLOSE
DOUBLE_EXPORT void WINAPI FormCloseLDLL() {
    doubles::Trace("FormCloseLDLL");
}
#endif
