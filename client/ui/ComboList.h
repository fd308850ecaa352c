// The pick-only drop-down list: items with an integer identifier attached, a
// hint shown while nothing is selected, and search by the first letters typed.
// A registered window class on top of the native combo box.
#pragma once

#include <windows.h>

namespace tabeliks::ui {

constexpr wchar_t kComboListClass[] = L"TabeliksComboList";

// Besides the native CB_* messages it answers CB_SETCUEBANNER (the hint) itself,
// so that the hint shows on every Windows version. A change by typing is
// reported like one by mouse or arrow keys: WM_COMMAND with CBN_SELCHANGE.
void RegisterComboListClass();

}  // namespace tabeliks::ui
