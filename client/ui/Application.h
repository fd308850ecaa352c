// The application object: the hidden application window, the forms, the event loop
// and the standard error box.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "Handles.h"

namespace tabeliks::ui {

class Form;

class Application {
public:
    static constexpr UINT kActivateMessage = WM_APP + 1;

    // The one application object; its window exists from the first call on.
    static Application& Instance();

    // Loads the common controls the forms use.
    void Initialize();

    // The application window: unowned, its text the title, owner of every form,
    // zero-sized so that only its taskbar button shows.
    HWND Handle() const { return window_.Get(); }
    const std::u16string& Title() const { return title_; }
    void SetTitle(std::u16string_view title);

    // Forms in creation order; the first one created is the main form.
    const std::vector<Form*>& Forms() const { return forms_; }
    void AddForm(Form* form);
    void RemoveForm(Form* form);
    void FormDestroyed(Form* form);
    // True when `form` was not the active form before.
    bool SetActiveForm(Form* form);

    // Shows the main form, and the application window, which carries the
    // taskbar button for the forms it owns; then runs until the main form closes.
    void Run();

    // The standard error box: the message with a full stop, the title, an error icon.
    void ShowError(const std::exception& error);
    void ShowError(std::u16string_view message);

private:
    Application();

    UniqueWindow window_;
    std::u16string title_;
    std::vector<Form*> forms_;
    Form* mainForm_ = nullptr;
    Form* activeForm_ = nullptr;
};

}  // namespace tabeliks::ui
