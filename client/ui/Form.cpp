/*
 * Runs a top-level window for a Form object. Construction registers the form with the application.
 * CreateWindowFor registers the window class once and creates the window with the form's pointer
 * in the create parameters, and StaticWindowProc routes each message to the virtual HandleMessage.
 * Child notifications go to the Component whose window they name, and the focused control is
 * remembered across deactivation. The pointer link is cut at WM_NCDESTROY or in the destructor, so
 * a form that is gone gets no further messages.
 */
#include "Form.h"

#include <utility>

#include "Application.h"
#include "Component.h"
#include "Dpi.h"
#include "Reflect.h"
#include "WideText.h"

namespace tabeliks::ui {
namespace {
constexpr wchar_t kFormClass[] = L"TabeliksForm";
}  // namespace

// Both texts are compared by the user's locale rules with letter case folded, using explicit
// lengths rather than terminators.
bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    const std::wstring wa = ToWide(a), wb = ToWide(b);
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()), wb.data(),
                          static_cast<int>(wb.size())) == CSTR_EQUAL;
}

Form::Form(std::u16string name) : name_(std::move(name)) { Application::Instance().AddForm(this); }

// GWLP_USERDATA is cleared before DestroyWindow so the destroy messages go to DefWindowProcW: when
// this base destructor runs, the derived parts of the object are already gone.
Form::~Form() {
    Application::Instance().RemoveForm(this);
    if (hwnd_ != nullptr) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

// Returns the first match in creation order, so of two components with the same name the earlier
// one wins; null when none matches.
Component* Form::FindComponent(std::u16string_view name) const {
    for (Component* c : components_) {
        if (SameTextIgnoringCase(c->Name(), name)) return c;
    }
    return nullptr;
}

void Form::CreateWindowFor(const FormDesign& design) {
    // The static makes registration happen on the first call only; later forms reuse the class.
    static const ATOM formClass = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = StaticWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        wc.lpszClassName = kFormClass;
        return RegisterClassExW(&wc);
    }();
    (void)formClass;
    // The font and brush live as long as the form. FontHeight gives a negative height, which asks
    // for the character height rather than the cell height.
    font_.Reset(CreateFontW(FontHeight(design.fontPoints), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            ToWide(design.fontFace).c_str()));
    background_.Reset(CreateSolidBrush(design.color));
    // A fixed single border: the teacher cannot resize the window.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    // The scaled client size is grown by the caption and border so that the inside matches the
    // design: 400 by 300 at 120 dpi asks for a client area of 500 by 375.
    RECT frame{0, 0, Scale(design.clientWidth), Scale(design.clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // Passing this lets StaticWindowProc attach the form at WM_NCCREATE, so WM_CREATE, with
    // CreateControls and onCreate, runs inside this call.
    CreateWindowExW(exStyle, kFormClass, ToWide(design.caption).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                    frame.right - frame.left, frame.bottom - frame.top, Application::Instance().Handle(), nullptr,
                    GetModuleHandleW(nullptr), this);
}

void Form::Show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
}

LRESULT CALLBACK Form::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // WM_NCCREATE is where the form pointer first arrives; messages that come earlier find no
        // pointer and get default handling.
        auto* self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    Form* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    // No exception may unwind into user32: the error box reports it and the program goes on.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& e) {
        Application::Instance().ShowError(e);
        return 0;
    }
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Controls exist before onCreate runs, so the handler can find them by name.
            CreateControls();
            if (onCreate) onCreate();
            return 0;
        case Application::kActivateMessage:
            if (onActivate) onActivate();
            return 0;
        case WM_ERASEBKGND: return OnEraseBackground(reinterpret_cast<HDC>(wParam));
        case WM_ACTIVATE: OnActivate(wParam); return 0;
        case WM_CLOSE:
            // Without onCloseQuery the window closes; a handler returning false leaves it open.
            if (!onCloseQuery || onCloseQuery()) DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            Application::Instance().FormDestroyed(this);
            return 0;
        case WM_NCDESTROY: {
            // This is the window's last message. hwnd_ is cleared and the pointer detached, so
            // later calls see no window, the destructor skips DestroyWindow, and nothing more
            // reaches this object.
            HWND hwnd = std::exchange(hwnd_, nullptr);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
            return ReflectToControl(message, wParam, lParam);
        default: break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Controls hear their own notifications, as the parent receives them.
LRESULT Form::ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = nullptr;
    switch (message) {
        // A WM_COMMAND from a menu or accelerator has a null lParam and falls to default handling
        // below.
        case WM_COMMAND: control = reinterpret_cast<HWND>(lParam); break;
        case WM_NOTIFY: control = reinterpret_cast<NMHDR*>(lParam)->hwndFrom; break;
        case WM_DRAWITEM: control = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem; break;
        default: break;
    }
    if (control == nullptr) return DefWindowProcW(hwnd_, message, wParam, lParam);
    // Owner-drawn controls draw themselves.
    if (message == WM_DRAWITEM) return SendMessageW(control, kReflectedDrawItem, wParam, lParam);
    // The first component that has the control's handle and handles the message gives the answer;
    // otherwise default handling.
    for (Component* c : components_) {
        LRESULT result = 0;
        if (c->Handle() == control && c->OnNotify(message, wParam, lParam, result)) return result;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT Form::OnEraseBackground(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(background_.Get()));
    // Nonzero tells the system the background has been erased.
    return 1;
}

void Form::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        // Deactivation only remembers which control had the focus.
        focus_ = GetFocus();
        return;
    }
    // Give the focus back to the control that had it, or to the first one in tab order.
    if (focus_ == nullptr || !IsChild(hwnd_, focus_) || !IsWindowEnabled(focus_)) {
        focus_ = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    }
    if (focus_ != nullptr) SetFocus(focus_);
    // onActivate is raised only when a handler is set and SetActiveForm returns true.
    if (Application::Instance().SetActiveForm(this) && onActivate) {
        // Raised after activation has finished, as a posted message.
        PostMessageW(hwnd_, Application::kActivateMessage, 0, 0);
    }
}

}  // namespace tabeliks::ui
