/*
 * Builds the pick-only drop-down as a form component on the combo list class. It creates an
 * owner-drawn drop-down list, fits the closed box to the design height by resizing the selection
 * field, and answers list-sink calls with combo box messages, storing each identifier as item
 * data. CBN_SELCHANGE notifications forwarded by the form become onChange calls.
 */
#include "ComboBox.h"

#include <commctrl.h>

#include "ComboList.h"
#include "Dpi.h"
#include "Failure.h"
#include "Form.h"
#include "WideText.h"

namespace tabeliks::ui {

ComboBox::ComboBox(Form& owner, std::u16string name, int tag, const ComboBoxDesign& design)
    : Component(owner, std::move(name), tag) {
    RegisterComboListClass();
    const Bounds& b = design.bounds;
    // The height given to a combo box is that of its opened list.
    hwnd_ = CreateWindowExW(0, kComboListClass, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                CBS_HASSTRINGS,
                            Scale(b.left), Scale(b.top), Scale(b.width), Scale(200), owner.Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(tag)), GetModuleHandleW(nullptr), nullptr);
    // The form's font is shared and not owned here.
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(owner.Font()), FALSE);
    // The closed box takes its height from the selection field: size the field
    // until the box has the design height (measured, as systems add different
    // borders), the items as high as the field.
    const int target = Scale(b.height);
    // An index of -1 addresses the selection field rather than the items.
    LRESULT field = SendMessageW(hwnd_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    // At most three rounds, and each adds the measured shortfall: a target of 21 with a box
    // measuring 24 shrinks the field by 3, then measures again. The loop stops as soon as the
    // sizes match, and otherwise the last size stands.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT closed;
        GetWindowRect(hwnd_, &closed);
        const int difference = target - (closed.bottom - closed.top);
        if (difference == 0) break;
        field += difference;
        SendMessageW(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
    // In a fixed owner-draw box, index 0 sets the height of every item; it is copied from the
    // field's final height.
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, 0, SendMessageW(hwnd_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    // The combo list class intercepts this message and copies the text, so the temporary wide
    // string only has to live for the call.
    SendMessageW(hwnd_, CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(ToWide(design.hint).c_str()));
    EnableWindow(hwnd_, design.enabled ? TRUE : FALSE);
}

int ComboBox::Selection() const { return static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)); }

std::int32_t ComboBox::Id(int index) const {
    // An invalid index returns CB_ERR, which comes out as -1.
    return static_cast<std::int32_t>(SendMessageW(hwnd_, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void ComboBox::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

void ComboBox::Clear() { SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0); }

int ComboBox::Append(std::u16string text, std::int32_t id) {
    const auto index = SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(text).c_str()));
    // CB_ERR and CB_ERRSPACE are both negative, and nothing is stored for them.
    if (index < 0) throw Failure(u"Unable to insert a line");
    // The identifier is sign-extended into LPARAM and narrowed back in Id, so -5 makes the round
    // trip.
    SendMessageW(hwnd_, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(id));
    return static_cast<int>(index);
}

int ComboBox::Count() const { return static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)); }

void ComboBox::Select(int index) { SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void ComboBox::BeginUpdate() { SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0); }

void ComboBox::EndUpdate() {
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

bool ComboBox::OnNotify(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return false;
    // Only the user's changes reach here: selecting by program sends no CBN_SELCHANGE.
    if (onChange) onChange();
    result = 0;
    return true;
}

}  // namespace tabeliks::ui
