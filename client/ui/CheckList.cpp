/*
 * Implements the check list as a superclass of the native list box. The list box stores texts,
 * selection and scrolling, while a per-window CheckListState holds one Row (identifier and tick)
 * per item, in the same order. CLM_APPEND adds the string and its Row together and CLM_CLEAR
 * empties both, which keeps indices aligned. Items are drawn on kReflectedDrawItem. A press in the
 * box column flips a tick, and button releases, arrow-key moves and type-ahead matches each send
 * CLN_CLICK to the parent.
 */
#include "CheckList.h"

#include <windowsx.h>

#include <utility>
#include <vector>

#include "Dpi.h"
#include "Reflect.h"
#include "Superclass.h"
#include "Handles.h"
#include "TypeAhead.h"

namespace tabeliks::ui {
namespace {

// The native list box keeps texts, selection, scrolling and arrow keys; this
// class adds the boxes, identifiers, clicks and type-ahead on top of it.
WNDPROC listBoxProc = nullptr;

struct Row {
    std::int32_t id;
    bool ticked;
};

struct CheckListState {
    std::vector<Row> rows;
    TypeAhead typeAhead;
    bool pressed = false;      // the left button went down in this list
    // Whether that press flipped a box; it is reported with the click when the button is released.
    bool pressFlipped = false;
};

// The box is 13 design pixels square, scaled, and it also sets the width of the clickable column.
int BoxSize() { return Scale(13); }

LRESULT Base(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(listBoxProc, hwnd, message, wParam, lParam);
}

int Selection(HWND hwnd) { return static_cast<int>(Base(hwnd, LB_GETCURSEL, 0, 0)); }

RECT BoxRect(HWND hwnd, int index) {
    RECT item{};
    Base(hwnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    const int box = BoxSize();
    // Centres the box in the row: a 20-pixel row and a 13-pixel box give a top 3 pixels down,
    // since 7 / 2 rounds down.
    const int top = item.top + (item.bottom - item.top - box) / 2;
    return RECT{item.left, top, item.left + box, top + box};
}

void SetTick(HWND hwnd, CheckListState& state, int index, bool ticked) {
    // CLM_SETTICK passes wParam without checking it, so an out-of-range index is dropped here.
    if (index < 0 || index >= static_cast<int>(state.rows.size())) return;
    state.rows[static_cast<size_t>(index)].ticked = ticked;
    const RECT box = BoxRect(hwnd, index);
    // Only the box is repainted, and without erasing, because Draw fills its own background.
    InvalidateRect(hwnd, &box, FALSE);
}

void NotifyClick(HWND hwnd, bool flipped) {
    NMCHECKLIST nm{};
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.hdr.code = CLN_CLICK;
    // The row reported is the selection at the time the click is sent, or -1 when there is none.
    nm.row = Selection(hwnd);
    nm.flipped = flipped ? TRUE : FALSE;
    SendMessageW(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

std::u16string RowText(HWND hwnd, int index) {
    const LRESULT length = Base(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // LB_GETTEXT returns the number of characters copied, without the terminator, so the resize
    // drops the trailing null; the copy into u16string relies on wchar_t being 16 bits on Windows.
    text.resize(static_cast<size_t>(Base(hwnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()))));
    return std::u16string(text.begin(), text.end());
}

void Draw(HWND hwnd, const CheckListState& state, const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT rect = item.rcItem;
    // Item -1 is an empty list that has the focus: only the focus frame is drawn.
    if (item.itemID == static_cast<UINT>(-1)) {
        if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &rect);
        return;
    }
    // Rows are only added through CLM_APPEND, so every item has its row; an
    // item without one (a stray LB_ADDSTRING) is drawn as nothing rather than crash.
    if (item.itemID >= state.rows.size()) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const int box = BoxSize();
    RECT boxArea = rect;
    boxArea.right = rect.left + box;
    // The box column always keeps the window colour, so the selection highlight covers only the
    // text.
    FillRect(dc, &boxArea, GetSysColorBrush(COLOR_WINDOW));
    RECT textArea = rect;
    textArea.left = boxArea.right;
    FillRect(dc, &textArea, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

    const Row& row = state.rows[item.itemID];
    RECT boxRect = BoxRect(hwnd, static_cast<int>(item.itemID));
    DrawFrameControl(dc, &boxRect, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (row.ticked ? DFCS_CHECKED : 0));

    const std::u16string text = RowText(hwnd, static_cast<int>(item.itemID));
    SelectedObject font(dc, reinterpret_cast<HFONT>(Base(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect = textArea;
    textRect.left += Scale(2);
    DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.c_str()), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &textArea);
}

void OnChar(HWND hwnd, CheckListState& state, wchar_t c) {
    if (c == L' ') {
        const int selected = Selection(hwnd);
        // After flipping, the space is not below L' ', so it also goes on into the type-ahead
        // prefix.
        if (selected >= 0) SetTick(hwnd, state, selected, !state.rows[static_cast<size_t>(selected)].ticked);
    }
    if (c < L' ') return;
    const std::u16string_view prefix = state.typeAhead.Type(static_cast<char16_t>(c), static_cast<DWORD>(GetMessageTime()));
    for (int i = 0; i < static_cast<int>(state.rows.size()); ++i) {
        if (StartsWithIgnoringCase(RowText(hwnd, i), prefix)) {
            // Setting the selection by program raises no list box notification, so the match is
            // reported as a click, even when the row was already selected.
            Base(hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            NotifyClick(hwnd, false);
            return;
        }
    }
}

LRESULT CALLBACK CheckListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CheckListState* state = WindowState<CheckListState>(hwnd, message);
    if (state == nullptr) return Base(hwnd, message, wParam, lParam);
    // wParam is read as an index once for all the index-taking messages, so a -1 sent as WPARAM
    // comes back as -1 and fails validIndex.
    const auto index = static_cast<int>(wParam);
    const bool validIndex = index >= 0 && index < static_cast<int>(state->rows.size());
    switch (message) {
        case WM_NCDESTROY: return WindowStateDestroyed<CheckListState>(hwnd, listBoxProc, wParam, lParam);
        case CLM_APPEND: {
            const LRESULT at = Base(hwnd, LB_ADDSTRING, 0, lParam);
            if (at < 0) return -1;
            // The double cast undoes the packing done by CheckList_Append: -5 arrives as
            // 0xFFFFFFFB and is stored as -5. The Row is pushed only after the string was added,
            // and it lines up with index `at` only while new strings land at the end.
            state->rows.push_back(Row{static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam)), false});
            return at;
        }
        case CLM_CLEAR:
            Base(hwnd, LB_RESETCONTENT, 0, 0);
            state->rows.clear();
            return 0;
        case CLM_SETTICK: SetTick(hwnd, *state, index, lParam != FALSE); return 0;
        case CLM_GETTICK: return validIndex ? (state->rows[static_cast<size_t>(index)].ticked ? TRUE : FALSE) : -1;
        // An invalid index gives 0, which looks the same as an identifier of 0.
        case CLM_GETID: return validIndex ? static_cast<LRESULT>(state->rows[static_cast<size_t>(index)].id) : 0;
        case CLM_GETCOUNT: return static_cast<LRESULT>(state->rows.size());
        case CLM_GETSELECTION: return Selection(hwnd);
        case CLM_SELECT: return Base(hwnd, LB_SETCURSEL, wParam, 0) == LB_ERR ? FALSE : TRUE;
        case CLM_GETTEXTLENGTH: return validIndex ? Base(hwnd, LB_GETTEXTLEN, wParam, 0) : -1;
        case CLM_GETTEXT: return validIndex ? Base(hwnd, LB_GETTEXT, wParam, lParam) : -1;
        case kReflectedDrawItem: Draw(hwnd, *state, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_LBUTTONDOWN: {
            // LB_ITEMFROMPOINT puts the index in the low word, and a non-zero high word means the
            // point lies outside the items.
            const LRESULT hit = Base(hwnd, LB_ITEMFROMPOINT, 0, lParam);
            const int row = LOWORD(hit);
            const bool onRow = HIWORD(hit) == 0 && row < static_cast<int>(state->rows.size());
            state->pressed = true;
            // The box starts at the item's left edge, which is client x 0, so a press counts as on
            // the box when x < BoxSize(); the flip happens before the list box moves the
            // selection.
            state->pressFlipped = onRow && GET_X_LPARAM(lParam) < BoxSize();
            if (state->pressFlipped) SetTick(hwnd, *state, row, !state->rows[static_cast<size_t>(row)].ticked);
            return Base(hwnd, message, wParam, lParam);
        }
        case WM_LBUTTONUP: {
            // The base runs first so that the selection already shows the clicked row; `pressed`
            // filters out button-ups whose press began elsewhere.
            const LRESULT result = Base(hwnd, message, wParam, lParam);
            if (std::exchange(state->pressed, false)) NotifyClick(hwnd, state->pressFlipped);
            return result;
        }
        case WM_KEYDOWN: {
            const int before = Selection(hwnd);
            const LRESULT result = Base(hwnd, message, wParam, lParam);
            // A click is reported only when the key actually moved the selection.
            if (Selection(hwnd) != before) NotifyClick(hwnd, false);
            return result;
        }
        // WM_CHAR never reaches the base, so the list box's own first-letter search is replaced by
        // OnChar.
        case WM_CHAR: OnChar(hwnd, *state, static_cast<wchar_t>(wParam)); return 0;
        default: break;
    }
    return Base(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterCheckListClass() {
    // Every click is a click, however fast the next one comes: no double clicks.
    listBoxProc = RegisterSuperclass(L"LISTBOX", kCheckListClass, CheckListProc, CS_DBLCLKS);
}

}  // namespace tabeliks::ui
