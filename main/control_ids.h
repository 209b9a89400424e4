// Control identifiers of kv6's main window. They are stable so that another
// process (the end-to-end tests) can find a control with GetDlgItem on its
// parent, or by walking the window tree. Never renumber an existing control.
#pragma once

namespace kv {

// Frame.
constexpr int kIdAdTopPnl = 1000;
constexpr int kIdAdImg = 1001;
constexpr int kIdBottomPnl = 1002;
constexpr int kIdKVBanner = 1003;
constexpr int kIdStatusLbl = 1004;
constexpr int kIdKVGuardBtn = 1005;
constexpr int kIdKVGuardLbl = 1006;
constexpr int kIdTab = 1007;
constexpr int kIdHelpBtn = 1008;
constexpr int kIdPagePnl0 = 1010;
constexpr int kIdPagePnl1 = 1011;
constexpr int kIdPagePnl2 = 1012;

// Autostart page (PagePnl0).
constexpr int kIdPage0MainPnl = 1100;
constexpr int kIdSelectASBox = 1101;
constexpr int kIdSelectASGroupCombo = 1102;
constexpr int kIdASListBox = 1103;
constexpr int kIdASList = 1104;
constexpr int kIdPage0MenuPnl = 1105;
constexpr int kIdASRefreshBtn = 1106;
constexpr int kIdBevel1 = 1107;
constexpr int kIdASWriteProtectChk = 1108;
constexpr int kIdASEditBtn = 1109;
constexpr int kIdASEditorBtn = 1110;
constexpr int kIdASDelBtn = 1111;
constexpr int kIdAddEntryToDBBtn = 1112;
constexpr int kIdDelEntryFromDBBtn = 1113;
constexpr int kIdReportBtn = 1114;
constexpr int kIdBaselineBtn = 1119;  // the baseline dialog (main/baseline_form.h)
// Menu commands of the two database pop-up menus (ASPM1, ASPM2).
constexpr int kIdAddAllMenu = 1121;
constexpr int kIdAddSingleMenu = 1122;
constexpr int kIdDelAllMenu = 1123;
constexpr int kIdDelSingleMenu = 1124;
constexpr int kIdHideWindowsOwnChk = 1125;  // the three-state view option
// The list row's context menu.
constexpr int kIdCopySha256Menu = 1126;
constexpr int kIdLookUpOnlineMenu = 1127;

// Process page (PagePnl1).
constexpr int kIdPage1MainPnl = 1200;
constexpr int kIdProcBox = 1201;
constexpr int kIdProcList = 1202;
constexpr int kIdSurvSplitter = 1203;
constexpr int kIdProcSurvBox = 1204;
constexpr int kIdProcSurvList = 1205;
constexpr int kIdPage1MenuPnl = 1206;
constexpr int kIdProcRefreshBtn = 1207;
constexpr int kIdProcKillBtn = 1208;
constexpr int kIdProcInfoBtn = 1209;
constexpr int kIdSwitchSurvBtn = 1210;
constexpr int kIdAddSurvBtn = 1211;
constexpr int kIdFinishSurvBtn = 1212;
constexpr int kIdSurvSelectAllChk = 1213;

// Process information dialog (TProcInfoForm).
constexpr int kIdPropFileBox = 2100;
constexpr int kIdInfoFileList = 2101;
constexpr int kIdPropProcBox = 2102;
constexpr int kIdInfoProcList = 2103;
constexpr int kIdInfoCloseBtn = 2104;
constexpr int kIdSignatureBox = 2105;
constexpr int kIdInfoSignatureList = 2106;

// Information page (PagePnl2).
constexpr int kIdPage2MainPnl = 1300;
constexpr int kIdImage1 = 1301;
constexpr int kIdLabel1 = 1302;
constexpr int kIdLabel2 = 1303;
constexpr int kIdLabel3 = 1304;
constexpr int kIdLabel4 = 1305;
constexpr int kIdLabel5 = 1306;
constexpr int kIdLabel6 = 1307;
constexpr int kIdLabel8 = 1308;
constexpr int kIdKVVersionLbl = 1309;
constexpr int kIdKVWebsiteLbl = 1310;
constexpr int kIdKVEmailLbl = 1311;
constexpr int kIdKVBugreportMailLbl = 1312;
constexpr int kIdCPLbl = 1313;
constexpr int kIdSponsorLbl = 1314;
constexpr int kIdKVUpdateBtn = 1315;
constexpr int kIdGroupBox1 = 1316;
constexpr int kIdSysInfoList = 1317;

// Timers of the main window (SetTimer identifiers, not controls).
constexpr int kIdKVGuardTimer = 1900;

}  // namespace kv
