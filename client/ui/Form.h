// A top-level window of the program: its components, found by name, and its events.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Handles.h"

namespace tabeliks::ui {

class Component;

struct FormDesign {
    std::u16string caption;
    int clientWidth = 0;   // at 96 dpi
    int clientHeight = 0;  // at 96 dpi
    COLORREF color = RGB(240, 240, 240);
    std::u16string fontFace = u"Tahoma";
    int fontPoints = 8;
};

class Form {
public:
    explicit Form(std::u16string name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::u16string& Name() const { return name_; }
    HWND Handle() const { return hwnd_; }
    HFONT Font() const { return static_cast<HFONT>(font_.Get()); }

    // Components in the order they were made; names compared ignoring letter
    // case under the user's locale.
    void AddComponent(Component* component) { components_.push_back(component); }
    const std::vector<Component*>& Components() const { return components_; }
    Component* FindComponent(std::u16string_view name) const;

    // Raised while the window is created, before it is shown.
    std::function<void()> onCreate;
    // Raised when this form becomes the application's active form (a message
    // box or another program coming and going does not make it one again).
    std::function<void()> onActivate;
    // Asked before the window closes; false keeps it open.
    std::function<bool()> onCloseQuery;

    void Show();

protected:
    // Creates the window with a fixed single border, owned by the application window.
    void CreateWindowFor(const FormDesign& design);
    // Called once the window exists: the place to create child controls.
    virtual void CreateControls() {}
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(HDC dc);
    void OnActivate(WPARAM wParam);

    std::u16string name_;
    HWND hwnd_ = nullptr;
    UniqueGdiObject font_;
    UniqueGdiObject background_;
    HWND focus_ = nullptr;  // the control that had the focus when the form lost it
    std::vector<Component*> components_;
};

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace tabeliks::ui
