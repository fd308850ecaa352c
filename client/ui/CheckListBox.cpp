/*
 * Wraps the check list window as a form component. It creates the control with scaled design
 * bounds and gives it its own font and row height. List-sink calls become CLM messages, and
 * CLN_CLICK notifications forwarded by the form become onClick calls.
 */
#include "CheckListBox.h"

#include "Dpi.h"
#include "Failure.h"
#include "Form.h"
#include "WideText.h"

namespace tabeliks::ui {

CheckListBox::CheckListBox(Form& owner, std::u16string name, int tag, const CheckListBoxDesign& design)
    : Component(owner, std::move(name), tag) {
    RegisterCheckListClass();
    const Bounds& b = design.bounds;
    // Owner-draw fixed makes the list ask for each row to be drawn, and LBS_HASSTRINGS keeps texts
    // readable by LB_GETTEXT; there is no LBS_SORT, so rows keep append order, matching the Row
    // vector.
    hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, kCheckListClass, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                                LBS_NOINTEGRALHEIGHT,
                            Scale(b.left), Scale(b.top), Scale(b.width), Scale(b.height), owner.Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(tag)), GetModuleHandleW(nullptr), nullptr);
    // font_ owns the font and keeps it alive for the control's lifetime, since WM_SETFONT does not
    // take ownership of it.
    font_.Reset(CreateFontW(FontHeight(design.fontPoints), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            ToWide(design.fontFace).c_str()));
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    // For a fixed owner-draw list, one LB_SETITEMHEIGHT sets the height of every row.
    SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, Scale(design.rowHeight));
}

int CheckListBox::Append(std::u16string text, std::int32_t id) {
    const int index = CheckList_Append(hwnd_, ToWide(text).c_str(), id);
    // A negative index means LB_ADDSTRING failed, and in that case no Row was added either.
    if (index < 0) throw Failure(u"Unable to insert a line");
    return index;
}

void CheckListBox::BeginUpdate() { SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0); }

void CheckListBox::EndUpdate() {
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on repaints nothing by itself, so the whole control, frame included, is
    // invalidated here.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

bool CheckListBox::OnNotify(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    if (message != WM_NOTIFY) return false;
    const auto* nm = reinterpret_cast<const NMCHECKLIST*>(lParam);
    // Other notification codes return false and are left to the form.
    if (nm->hdr.code != CLN_CLICK) return false;
    if (onClick) onClick(nm->row, nm->flipped != FALSE);
    result = 0;
    return true;
}

}  // namespace tabeliks::ui
