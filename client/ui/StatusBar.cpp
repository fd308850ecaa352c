/*
 * Creates a native status bar at its designed place and in its form's font. The panel widths are
 * scaled and summed into the right edges that SB_SETPARTS takes, and then each panel gets its
 * text.
 */
#include "StatusBar.h"

#include <commctrl.h>

#include "Dpi.h"
#include "Form.h"
#include "WideText.h"

namespace tabeliks::ui {

StatusBar::StatusBar(Form& owner, std::u16string name, const StatusBarDesign& design)
    : Component(owner, std::move(name), 0) {
    // Placed by design rather than sizing itself to its font; no size grip, as
    // the form has a fixed border.
    const Bounds& b = design.bounds;
    hwnd_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN,
                            Scale(b.left), Scale(b.top), Scale(b.width), Scale(b.height), owner.Handle(), nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(owner.Font()), FALSE);
    std::vector<int> rightEdges;
    int right = 0;
    // The widths become running sums: at 144 dpi, widths 100 and 50 give right edges 150 and 225.
    for (int width : design.panelWidths) rightEdges.push_back(right += Scale(width));
    SendMessageW(hwnd_, SB_SETPARTS, rightEdges.size(), reinterpret_cast<LPARAM>(rightEdges.data()));
    // Texts go to panels by index, the first text to panel 0.
    for (size_t i = 0; i < design.texts.size(); ++i) SetPanelText(static_cast<int>(i), design.texts[i]);
}

void StatusBar::SetPanelText(int panel, std::u16string_view text) {
    // The wide temporary lives until the end of this statement, so its pointer stays valid while
    // SendMessageW runs.
    SendMessageW(hwnd_, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(ToWide(text).c_str()));
}

}  // namespace tabeliks::ui
