// The pick-only drop-down list as a component: a list sink for the binders and
// a change event raised only by the user's changes.
#pragma once

#include <functional>
#include <string>

#include "Bounds.h"
#include "Component.h"

namespace tabeliks::ui {

struct ComboBoxDesign {
    Bounds bounds;
    std::u16string hint;  // shown while nothing is selected
    bool enabled = true;
};

class ComboBox final : public Component, public ListSink {
public:
    ComboBox(Form& owner, std::u16string name, int tag, const ComboBoxDesign& design);

    std::function<void()> onChange;

    int Selection() const;
    std::int32_t Id(int index) const;
    void SetEnabled(bool enabled);

    ListSink* AsList() override { return this; }
    void Clear() override;
    int Append(std::u16string text, std::int32_t id) override;
    void SetTick(int, bool) override {}
    int Count() const override;
    void Select(int index) override;

    void BeginUpdate() override;
    void EndUpdate() override;

    bool OnNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

}  // namespace tabeliks::ui
