// The check list as a component of a form: a list sink for the binders, and a
// click event.
#pragma once

#include <functional>
#include <string>

#include "Bounds.h"
#include "CheckList.h"
#include "Component.h"
#include "Handles.h"

namespace tabeliks::ui {

struct CheckListBoxDesign {
    Bounds bounds;
    std::u16string fontFace;
    int fontPoints = 0;
    int rowHeight = 0;  // at 96 dpi
};

class CheckListBox final : public Component, public ListSink {
public:
    CheckListBox(Form& owner, std::u16string name, int tag, const CheckListBoxDesign& design);

    // The selected row (or -1) and whether the click flipped its box.
    std::function<void(int row, bool flipped)> onClick;

    int Selection() const { return CheckList_GetSelection(hwnd_); }
    bool Ticked(int row) const { return CheckList_GetTick(hwnd_, row); }
    std::int32_t Id(int row) const { return CheckList_GetId(hwnd_, row); }

    ListSink* AsList() override { return this; }
    void Clear() override { CheckList_Clear(hwnd_); }
    int Append(std::u16string text, std::int32_t id) override;
    void SetTick(int index, bool ticked) override { CheckList_SetTick(hwnd_, index, ticked); }
    int Count() const override { return CheckList_GetCount(hwnd_); }
    void Select(int index) override { CheckList_Select(hwnd_, index); }

    void BeginUpdate() override;
    void EndUpdate() override;

    bool OnNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    UniqueGdiObject font_;
};

}  // namespace tabeliks::ui
