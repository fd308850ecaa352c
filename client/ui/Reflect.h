// A parent hands WM_DRAWITEM back to the control it is about, as OCM_BASE +
// message, so that an owner-drawn control draws itself.
#pragma once

#include <windows.h>

namespace tabeliks::ui {

constexpr UINT kReflectedBase = WM_USER + 0x1C00;  // ATL's OCM__BASE
constexpr UINT kReflectedDrawItem = kReflectedBase + WM_DRAWITEM;

}  // namespace tabeliks::ui
