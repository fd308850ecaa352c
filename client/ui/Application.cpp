/*
 * Implements the single application object: a hidden, zero-sized popup window that carries the
 * title and taskbar button, a list of forms in which the first one added becomes the main form,
 * and the message loop. Forms register through AddForm, report activation through SetActiveForm
 * and report their end through FormDestroyed. Destroying the main form posts the quit message that
 * ends Run. Every error goes through one message box, captioned with the current title.
 */
#include "Application.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "Failure.h"
#include "Form.h"
#include "Text.h"
#include "WideText.h"

namespace tabeliks::ui {
namespace {

constexpr wchar_t kApplicationClass[] = L"TabeliksApplication";

LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The program file's name without folder and extension, the window's text until a title is set.
std::wstring ProgramName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept; "C:\App\tool.exe" gives "tool.exe" here and "tool" below, and a name without a dot
    // stays whole.
    name = name.substr(name.find_last_of(L"\\/") + 1);
    return name.substr(0, name.find_last_of(L'.'));
}

}  // namespace

Application& Application::Instance() {
    static Application application;
    return application;
}

Application::Application() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ApplicationWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    wc.lpszClassName = kApplicationClass;
    RegisterClassExW(&wc);
    window_.Reset(CreateWindowExW(0, kApplicationClass, ProgramName().c_str(),
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    // The title is read back from the window so that Title() matches what the window shows.
    title_ = WindowText(window_.Get());
}

void Application::Initialize() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

void Application::SetTitle(std::u16string_view title) {
    title_ = title;
    SetText(window_.Get(), title_);
}

void Application::AddForm(Form* form) {
    forms_.push_back(form);
    // Only the first form added becomes main; once it is removed there is no main form, and Run
    // returns at once.
    if (mainForm_ == nullptr) mainForm_ = form;
}

void Application::RemoveForm(Form* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (activeForm_ == form) activeForm_ = nullptr;
    // Both pointers are cleared so that neither Run nor ShowError can use a form that has been
    // removed.
    if (mainForm_ == form) mainForm_ = nullptr;
}

void Application::FormDestroyed(Form* form) {
    // WM_QUIT makes GetMessageW return 0, which ends the loop in Run.
    if (form == mainForm_) PostQuitMessage(0);
}

// std::exchange stores the new form and returns the old one, so the comparison tells whether
// activation changed.
bool Application::SetActiveForm(Form* form) { return std::exchange(activeForm_, form) != form; }

void Application::Run() {
    if (mainForm_ == nullptr) return;
    ShowWindow(window_.Get(), SW_SHOWNA);
    mainForm_->Show();
    MSG msg;
    // GetMessageW returns -1 on error and 0 on quit; testing for > 0 stops the loop on both.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab moves between a form's controls.
        if (activeForm_ != nullptr && activeForm_->Handle() != nullptr && IsDialogMessageW(activeForm_->Handle(), &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Application::ShowError(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        ShowError(failure->Message());
    } else {
        ShowError(FromAscii(error.what()));
    }
}

void Application::ShowError(std::u16string_view message) {
    HWND owner = GetActiveWindow();
    // When no window of this thread is active, the box is owned by the last active form so that it
    // still stays above the forms.
    if (owner == nullptr && activeForm_ != nullptr) owner = activeForm_->Handle();
    MessageBoxW(owner, ToWide(WithFullStop(message)).c_str(), ToWide(title_).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tabeliks::ui
