// A status bar of fixed-width panels, at the bottom of its fixed-size form.
#pragma once

#include <string>
#include <vector>

#include "Bounds.h"
#include "Component.h"

namespace tabeliks::ui {

struct StatusBarDesign {
    Bounds bounds;                      // at 96 dpi
    std::vector<int> panelWidths;       // at 96 dpi
    std::vector<std::u16string> texts;  // one per panel
};

class StatusBar final : public Component {
public:
    StatusBar(Form& owner, std::u16string name, const StatusBarDesign& design);

    void SetPanelText(int panel, std::u16string_view text);
};

}  // namespace tabeliks::ui
