// A window class built on a system class (LISTBOX, COMBOBOX): the system's
// window procedure does the common work, ours adds to it and keeps a state
// object per window.
#pragma once

#include <windows.h>

namespace tabeliks::ui {

// Registers `className` on top of `baseClass` once, dropping the given class
// styles, and returns the system's window procedure for `CallWindowProcW`.
inline WNDPROC RegisterSuperclass(const wchar_t* baseClass, const wchar_t* className, WNDPROC proc,
                                  UINT droppedStyles = 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    GetClassInfoExW(nullptr, baseClass, &wc);
    const WNDPROC baseProc = wc.lpfnWndProc;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &existing)) return baseProc;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    wc.style &= ~droppedStyles;
    RegisterClassExW(&wc);
    return baseProc;
}

// The window's state: made on WM_NCCREATE, null before it and after WindowStateDestroyed.
template <class State>
State* WindowState(HWND hwnd, UINT message) {
    if (message == WM_NCCREATE) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new State));
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Handles WM_NCDESTROY: the system's procedure first, then the state goes.
template <class State>
LRESULT WindowStateDestroyed(HWND hwnd, WNDPROC baseProc, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProcW(baseProc, hwnd, WM_NCDESTROY, wParam, lParam);
    delete reinterpret_cast<State*>(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0));
    return result;
}

}  // namespace tabeliks::ui
