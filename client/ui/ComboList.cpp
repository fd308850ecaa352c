/*
 * Superclasses the native combo box to draw its items itself, show a grey hint while nothing is
 * selected, and replace the built-in character search with a typed-prefix search. A per-window
 * ComboListState holds the hint and the type-ahead buffer. CB_SETCUEBANNER is intercepted to fill
 * the hint, and drawing runs on kReflectedDrawItem. A type-ahead match selects the item and sends
 * CBN_SELCHANGE to the parent, just as a pick by the user does.
 */
#include "ComboList.h"

#include <commctrl.h>

#include <string>

#include "Reflect.h"
#include "Superclass.h"
#include "TypeAhead.h"
#include "Handles.h"

namespace tabeliks::ui {
namespace {

WNDPROC comboBoxProc = nullptr;

struct ComboListState {
    std::wstring hint;
    TypeAhead typeAhead;
};

LRESULT Base(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(comboBoxProc, hwnd, message, wParam, lParam);
}

std::wstring ItemText(HWND hwnd, int index) {
    const LRESULT length = Base(hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The returned count excludes the terminator, so the resize drops the trailing null.
    text.resize(static_cast<size_t>(Base(hwnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void Draw(HWND hwnd, const ComboListState& state, const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    // Item -1 is the closed box with nothing selected; the hint goes there, grey, without
    // highlight or focus frame.
    const bool hint = item.itemID == static_cast<UINT>(-1);
    FillRect(dc, &rect, GetSysColorBrush(selected && !hint ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The hint stays empty until CB_SETCUEBANNER has been sent.
    const std::wstring text = hint ? state.hint : ItemText(hwnd, static_cast<int>(item.itemID));
    int color = COLOR_WINDOWTEXT;
    // Grey takes precedence over the highlight colour, so a disabled selected item is still drawn
    // grey.
    if (hint || disabled) color = COLOR_GRAYTEXT;
    else if (selected) color = COLOR_HIGHLIGHTTEXT;
    SelectedObject font(dc, reinterpret_cast<HFONT>(Base(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(color));
    RECT textRect = rect;
    textRect.left += 2;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((item.itemState & ODS_FOCUS) && !hint) DrawFocusRect(dc, &rect);
}

void OnChar(HWND hwnd, ComboListState& state, wchar_t c) {
    // Control characters such as backspace or escape are dropped, and since WM_CHAR never reaches
    // the base, nothing else handles them.
    if (c < L' ') return;
    const std::u16string_view prefix = state.typeAhead.Type(static_cast<char16_t>(c), static_cast<DWORD>(GetMessageTime()));
    const int count = static_cast<int>(Base(hwnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const std::wstring text = ItemText(hwnd, i);
        // The wstring's data is read as char16_t, both 16 bits wide on Windows.
        if (!StartsWithIgnoringCase(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()), prefix)) {
            continue;
        }
        // The first match wins; if it is already selected, nothing is sent.
        if (Base(hwnd, CB_GETCURSEL, 0, 0) != i) {
            Base(hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            // CB_SETCURSEL raises no notification, so one is sent by hand with the control's ID
            // and handle, the same form a user pick produces.
            SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(hwnd));
        }
        return;
    }
}

LRESULT CALLBACK ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboListState* state = WindowState<ComboListState>(hwnd, message);
    if (state == nullptr) return Base(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_NCDESTROY: return WindowStateDestroyed<ComboListState>(hwnd, comboBoxProc, wParam, lParam);
        case CB_SETCUEBANNER:
            // The text is copied, because the pointer only has to stay valid during the message;
            // the base never sees this message, so the native cue banner is unused.
            state->hint = reinterpret_cast<const wchar_t*>(lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return TRUE;
        case kReflectedDrawItem: Draw(hwnd, *state, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
        // Returning 0 without calling the base turns off the built-in first-letter search.
        case WM_CHAR: OnChar(hwnd, *state, static_cast<wchar_t>(wParam)); return 0;
        default: break;
    }
    return Base(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterComboListClass() { comboBoxProc = RegisterSuperclass(WC_COMBOBOXW, kComboListClass, ComboListProc); }

}  // namespace tabeliks::ui
