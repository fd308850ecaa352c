// The main window: the emblem, the day's lessons, the people of the chosen
// lesson with a box each, and the status bar. Every tick goes to the journal
// service at once.
#pragma once

#include <memory>

#include "CheckListBox.h"
#include "ComboBox.h"
#include "Form.h"
#include "Image.h"
#include "StatusBar.h"

namespace tabeliks {

class Mjson;

class TForm1 final : public ui::Form {
public:
    explicit TForm1(Mjson& mjson);

    void FormCreate();
    void FormActivate();
    // The schedule step: today's lessons, the enabling rule, then the people step.
    void ListAdd();
    // The people step: the people of the selected lesson.
    void mjsonCheckListBox();
    void ComboBox1Enter();
    // The attendance mark of the selected row.
    void CheckListBox1Click(bool flipped);

private:
    void CreateControls() override;

    Mjson& mjson_;
    // Made in tab order: the people list takes the focus first.
    std::unique_ptr<ui::Image> JvImage1;
    std::unique_ptr<ui::CheckListBox> CheckListBox1;
    std::unique_ptr<ui::ComboBox> ComboBox1;
    std::unique_ptr<ui::StatusBar> StatusBar1;
};

// The workstation's local date, "yyyy-mm-dd", whatever the locale says.
std::u16string DateText();
// A double quote, pcName, " (", adName, ")" and a double quote.
std::u16string WorkstationLabel();

}  // namespace tabeliks
