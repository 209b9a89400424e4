// Window styles and layout measures shared by the frame and its pages.
#pragma once

#include <windows.h>

namespace kv::form {

constexpr COLORREF kBackground = RGB(245, 245, 245);
constexpr int kPageBorder = 3;
constexpr int kMenuColumnWidth = 148;

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON | kVisible;
constexpr DWORD kToggle = WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | kVisible;
constexpr DWORD kCheck = WS_TABSTOP | BS_AUTOCHECKBOX | kVisible;
constexpr DWORD kGroup = BS_GROUPBOX | kVisible;
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | kVisible;
// No WS_CLIPCHILDREN: a panel paints the ground under its group frames, which draw no interior.
constexpr DWORD kPanel = WS_CLIPSIBLINGS | kVisible;

constexpr char kRefreshCaption[] = "Aktualisieren";

}  // namespace kv::form
