// Control identifiers of kv6's dialogs, stable for the end-to-end tests like
// those of the main window (main/control_ids.h). Never renumber one.
#pragma once

namespace kv {

// TASEditForm.
constexpr int kIdEditGrpBox = 2000;
constexpr int kIdKeylbl = 2001;
constexpr int kIdKeyEdit = 2002;
constexpr int kIdValueLbl = 2003;
constexpr int kIdValueEdit = 2004;
constexpr int kIdASEditOkBtn = 2005;
constexpr int kIdASEditCancelBtn = 2006;

// TTextfileEditForm.
constexpr int kIdTextfileRightPnl = 2010;
constexpr int kIdWriteProtectChk = 2011;
constexpr int kIdTextfileSaveBtn = 2012;
constexpr int kIdTextfileCloseBtn = 2013;
constexpr int kIdEditMemo = 2014;

// TReportForm.
constexpr int kIdReportBox = 2200;
constexpr int kIdReportView = 2201;
constexpr int kIdReportRightPnl = 2202;
constexpr int kIdReportSaveBtn = 2203;
constexpr int kIdReportCloseBtn = 2204;

// TBaselineForm.
constexpr int kIdBaselineList = 2250;
constexpr int kIdBaselineRightPnl = 2251;
constexpr int kIdBaselineSaveBtn = 2252;
constexpr int kIdBaselineCompareBtn = 2253;
constexpr int kIdBaselineCloseBtn = 2254;

}  // namespace kv
