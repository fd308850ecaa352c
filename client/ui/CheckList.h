// The check list: a list of rows, each with a flat two-state box before its text
// and an integer identifier attached. A registered window class with its own
// messages; its parent learns of clicks through WM_NOTIFY.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace tabeliks::ui {

constexpr wchar_t kCheckListClass[] = L"TabeliksCheckList";

constexpr UINT CLM_FIRST = WM_USER + 0x100;
constexpr UINT CLM_APPEND = CLM_FIRST + 0;        // wParam: identifier; lParam: const wchar_t*; returns the index
constexpr UINT CLM_CLEAR = CLM_FIRST + 1;
constexpr UINT CLM_SETTICK = CLM_FIRST + 2;       // wParam: index; lParam: TRUE or FALSE
constexpr UINT CLM_GETTICK = CLM_FIRST + 3;       // wParam: index; returns TRUE, FALSE, or -1 for no such row
constexpr UINT CLM_GETID = CLM_FIRST + 4;         // wParam: index; returns the identifier
constexpr UINT CLM_GETCOUNT = CLM_FIRST + 5;
constexpr UINT CLM_GETSELECTION = CLM_FIRST + 6;  // returns the selected index, or -1
constexpr UINT CLM_SELECT = CLM_FIRST + 7;        // wParam: index, or -1 for none
constexpr UINT CLM_GETTEXTLENGTH = CLM_FIRST + 8; // wParam: index; returns characters, or -1
constexpr UINT CLM_GETTEXT = CLM_FIRST + 9;       // wParam: index; lParam: wchar_t buffer of length + 1

// WM_NOTIFY code: a click on a row, a move by the arrow keys, or a row found by typing.
constexpr UINT CLN_CLICK = 1;
struct NMCHECKLIST {
    NMHDR hdr;
    int row;       // the selected row
    BOOL flipped;  // the click flipped that row's box
};

void RegisterCheckListClass();

inline int CheckList_Append(HWND list, const wchar_t* text, std::int32_t id) {
    return static_cast<int>(SendMessageW(list, CLM_APPEND, static_cast<WPARAM>(static_cast<std::uint32_t>(id)),
                                         reinterpret_cast<LPARAM>(text)));
}
inline void CheckList_Clear(HWND list) { SendMessageW(list, CLM_CLEAR, 0, 0); }
inline void CheckList_SetTick(HWND list, int index, bool ticked) {
    SendMessageW(list, CLM_SETTICK, static_cast<WPARAM>(index), ticked ? TRUE : FALSE);
}
inline bool CheckList_GetTick(HWND list, int index) {
    return SendMessageW(list, CLM_GETTICK, static_cast<WPARAM>(index), 0) == TRUE;
}
inline std::int32_t CheckList_GetId(HWND list, int index) {
    return static_cast<std::int32_t>(SendMessageW(list, CLM_GETID, static_cast<WPARAM>(index), 0));
}
inline int CheckList_GetCount(HWND list) { return static_cast<int>(SendMessageW(list, CLM_GETCOUNT, 0, 0)); }
inline int CheckList_GetSelection(HWND list) {
    return static_cast<int>(SendMessageW(list, CLM_GETSELECTION, 0, 0));
}
inline void CheckList_Select(HWND list, int index) { SendMessageW(list, CLM_SELECT, static_cast<WPARAM>(index), 0); }

}  // namespace tabeliks::ui
