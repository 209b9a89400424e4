// Control IDs of kvguard's windows.
#pragma once

namespace kv::guard {

// Main window.
constexpr int kIdTitleLbl = 3101;       // Label1
constexpr int kIdMinimizeLbl = 3102;
constexpr int kIdBevel = 3103;
constexpr int kIdSurvASLbl = 3104;      // Label2
constexpr int kIdSurvASChk = 3105;
constexpr int kIdSurvProcLbl = 3106;    // Label3
constexpr int kIdSurvProcChk = 3107;
constexpr int kIdAutostartChk = 3108;
// Tray menu.
constexpr int kIdShowMenu = 3110;       // Anzeigen1
constexpr int kIdOpenKVMenu = 3111;
constexpr int kIdQuitMenu = 3112;       // Beenden1
constexpr int kIdSurvTimer = 3120;
// The short wait after a change notification (kSignalSettleMs).
constexpr int kIdSignalTimer = 3121;
// Posted by the change watch's waits (WM_APP + 22): wParam names the watch.
constexpr unsigned kMsgChangeSignal = 0x8000 + 22;

// Autostart alert.
constexpr int kIdAseTitleLbl = 3201;    // Label3
constexpr int kIdAseTextLbl = 3202;     // Label1
constexpr int kIdAseTab = 3203;
constexpr int kIdAseList = 3204;
constexpr int kIdAcceptBtn = 3205;
constexpr int kIdUndoBtn = 3206;

// Process alert.
constexpr int kIdProcTitleLbl = 3301;   // Label3
constexpr int kIdProcTextLbl = 3302;    // Label1
constexpr int kIdProcList = 3303;
constexpr int kIdRemoveFromSurvChk = 3304;
constexpr int kIdCloseBtn = 3305;

}  // namespace kv::guard
