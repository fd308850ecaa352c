// A named part of a form, as the program's code finds it: by name, with a Tag.
#pragma once

#include <windows.h>

#include <string>

#include "ListSink.h"

namespace tabeliks::ui {

class Form;

class Component {
public:
    Component(Form& owner, std::u16string name, int tag);
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const std::u16string& Name() const { return name_; }
    int Tag() const { return tag_; }
    HWND Handle() const { return hwnd_; }

    // The list interface when the component is a list control.
    virtual ListSink* AsList() { return nullptr; }

    // A notification the parent received for this control (WM_COMMAND or
    // WM_NOTIFY); true when handled, `result` then holds the answer.
    virtual bool OnNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    HWND hwnd_ = nullptr;  // a child window: destroyed with its form

private:
    std::u16string name_;
    int tag_;
};

}  // namespace tabeliks::ui
