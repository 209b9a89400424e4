// Every line of kv6.lng and update.lng that a program reads: its number, what
// it is for and how many "%s"/"%d" fields the program fills in. Code names a
// line by the constants below (the main window's frame by its own table in
// core/ui/main_form_model.cpp); the tables under `language_lines` list every
// line once, and a compile-time check refuses two texts on one line.
// tests/unit/language_files_test.cpp checks both shipped languages against the
// tables, each constant and each line of the frame's table against a row.
//
// A new text is appended after the last line in use (lines are never
// renumbered: stored files and translations rely on them), gets its constant
// here and its row in the table.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/entry.h"
#include "core/groups.h"

namespace kv {

// ---- kv6.lng (kv6 and kvguard) ----

// The scanner: the caption of a stray explorer.exe in C:\ (group 8's entry).
inline constexpr size_t kExplorerInRootCaptionLine = 9;

// The delete messages and refusals of entries.
namespace entry_lines {
inline constexpr size_t kAskDeleteRegistry = 11;   // Value, ValueName, KeyPath
inline constexpr size_t kRegistryNotDeleted = 12;  // Value, ValueName, KeyPath
inline constexpr size_t kAskDeleteIni = 13;        // ValueName, RootOrSection, FileName, Value
inline constexpr size_t kIniStillThere = 14;       // ValueName, RootOrSection, FileName, Value
inline constexpr size_t kAskDeleteFile = 15;       // FileName
inline constexpr size_t kFileNotDeleted1 = 16;     // FileName
inline constexpr size_t kFileNotDeleted2 = 17;
inline constexpr size_t kShellLineWarning = 46;
inline constexpr size_t kLogonValueRefused = 177;
inline constexpr size_t kLogonValueEditWarning = 178;
inline constexpr size_t kServiceDeleteRefused = 179;
inline constexpr size_t kAskDeleteTask = 180;   // KeyPath (the task), Value (its program)
inline constexpr size_t kTaskNotDeleted = 181;  // KeyPath
inline constexpr size_t kOtherUsersValue = 186;
inline constexpr size_t kAskReplaceFile = 187;  // FileName
inline constexpr size_t kHiddenTaskNotSwitchable = 210;
inline constexpr size_t kAskDeleteHiddenTask = 211;   // KeyPath (the task), Value (its command)
inline constexpr size_t kHiddenTaskNotDeleted = 212;  // KeyPath
inline constexpr size_t kWmiCheckRefused = 218;
// KeyPath (the filter), ValueName (the consumer), Value (what it runs)
inline constexpr size_t kAskDeleteWmi = 219;
inline constexpr size_t kWmiNotDeleted = 220;     // KeyPath, ValueName
inline constexpr size_t kAskCancelBits = 221;     // Caption (the job), Value (its command)
inline constexpr size_t kBitsNotCancelled = 222;  // Caption
inline constexpr size_t kWinsockRefused = 226;
inline constexpr size_t kAskRemoveListItem = 227;   // Value (the item), ValueName, KeyPath
inline constexpr size_t kListItemNotRemoved = 228;  // Value (the item), ValueName, KeyPath
inline constexpr size_t kListItemWarning = 229;     // before an item Windows may need to start is deactivated
inline constexpr size_t kExtensionInBrowser = 242;     // Caption (the extension)
inline constexpr size_t kExtensionInPolicyFile = 243;  // FileName (the policy file)
}  // namespace entry_lines

// The report.
inline constexpr size_t kReportSavedLine = 58;
inline constexpr size_t kReportEmptyFileLine = 61;
inline constexpr size_t kReportRootKeyLine = 64;
inline constexpr size_t kReportKeyLine = 65;
inline constexpr size_t kReportNameLine = 66;
inline constexpr size_t kReportValueLine = 67;
inline constexpr size_t kReportFolderLine = 68;
inline constexpr size_t kReportFileLine = 69;
inline constexpr size_t kReportCommandLine = 70;
inline constexpr size_t kReportContentsLine = 71;
inline constexpr size_t kReportTaskLine = 182;
inline constexpr size_t kReportServiceLine = 183;
inline constexpr size_t kReportDisplayNameLine = 184;
inline constexpr size_t kReportCreatedLine = 304;     // %s: the date and time
inline constexpr size_t kReportTopLine = 305;         // the link back to the top
inline constexpr size_t kReportDateFormatLine = 306;  // a picture for FormatDateTime

namespace ui {

// The autostart page.
namespace autostart_lines {
inline constexpr size_t kListCaption = 25;  // %s: the number of entries
inline constexpr size_t kStateChangeFailed = 26;
inline constexpr size_t kEntryWarning1 = 27;
inline constexpr size_t kEntryWarning2 = 28;
inline constexpr size_t kEntryWarning3 = 29;
inline constexpr size_t kGroupOneRefused = 30;
inline constexpr size_t kFileNotRead = 292;      // %s: the data file
inline constexpr size_t kDatabaseNotRead = 293;  // %s: asedb.dat; nothing is changed
inline constexpr size_t kFileNotWritten = 294;   // %s: the data file
}  // namespace autostart_lines

// The process page.
inline constexpr size_t kLineKillConfirm = 10;
inline constexpr size_t kLineProcBoxCaption = 21;  // "%s" = number of processes
inline constexpr size_t kLineSurvBoxCaption = 22;  // "%s" = number of watched programs
inline constexpr size_t kLineKillStatus = 23;
inline constexpr size_t kLineKillFailedHeading = 24;

// The process information dialog: window texts.
inline constexpr size_t kLineProcInfoCaption = 133;
inline constexpr size_t kLinePropFileBox = 134;
inline constexpr size_t kLinePropProcBox = 135;
inline constexpr size_t kLineProcInfoClose = 136;  // caption and hint
// Row captions of the program file.
inline constexpr size_t kLineFolder = 31;
inline constexpr size_t kLineFileName = 32;
inline constexpr size_t kLineSize = 33;
inline constexpr size_t kLineModified = 34;
inline constexpr size_t kLineLanguage = 35;
inline constexpr size_t kLineNoVersion = 36;
inline constexpr size_t kLineYes = 37;
inline constexpr size_t kLineArchive = 38;
inline constexpr size_t kLineHidden = 39;
inline constexpr size_t kLineReadOnly = 40;
inline constexpr size_t kLineSystem = 41;
// Row captions of the process.
inline constexpr size_t kLineUsageCount = 42;
inline constexpr size_t kLineProcessId = 43;
inline constexpr size_t kLineParentId = 44;
inline constexpr size_t kLineModuleId = 45;
// The thread count has a line of its own at the end of kv6.lng: line 46 is
// the warning before deleting system.ini's shell line.
inline constexpr size_t kLineThreadCount = 171;
inline constexpr size_t kLineBasePriority = 47;
// The signature box (its other captions are the publisher column's lines).
inline constexpr size_t kLineSignatureValid = 244;
inline constexpr size_t kLineCertSubject = 245;
inline constexpr size_t kLineCertIssuer = 246;
inline constexpr size_t kLineCertThumbprint = 247;

// The information page.
inline constexpr size_t kInfoMemoryLoadLine = 54;
inline constexpr size_t kInfoPhysicalLine = 55;
inline constexpr size_t kInfoAvailableLine = 56;
inline constexpr size_t kInfoVirtualLine = 57;
inline constexpr size_t kInfoSystemBoxLine = 307;

// The text-file editor.
inline constexpr size_t kTextfileSaveQuestionLine = 62;
inline constexpr size_t kTextfileTitleLine = 63;  // one %s: the file name
inline constexpr size_t kTextfileCaptionLine = 122;
inline constexpr size_t kTextfileWriteProtectLine = 123;  // hint 124
inline constexpr size_t kTextfileSaveLine = 125;          // hint 126
inline constexpr size_t kTextfileCloseLine = 127;         // hint 128
inline constexpr size_t kTextfileNotExactLine = 295;      // %s: the file; one of the next three follows
inline constexpr size_t kTextfileUnreadableLine = 296;
inline constexpr size_t kTextfileHoldsNulLine = 297;
inline constexpr size_t kTextfileOddCharactersLine = 298;
inline constexpr size_t kTextfileNotFoundLine = 299;        // %s: the file
inline constexpr size_t kTextfileNotWrittenLine = 300;      // %s: the file
inline constexpr size_t kTextfileAttributesLostLine = 301;  // %s: the file

// The report dialog.
inline constexpr size_t kReportSaveBtnLine = 129;   // hint 130
inline constexpr size_t kReportCloseBtnLine = 131;  // hint 132
inline constexpr size_t kReportNotWrittenLine = 302;  // %s: report.html
inline constexpr size_t kReportNotSavedLine = 303;    // %s: the copy
inline constexpr size_t kReportNotShownLine = 308;    // %s: report.html

// The entry editor.
inline constexpr size_t kASEditCaptionLine = 138;  // the form and its group box
inline constexpr size_t kASEditKeyLine = 139;
inline constexpr size_t kASEditValueLine = 140;
inline constexpr size_t kASEditOkLine = 141;
inline constexpr size_t kASEditCancelLine = 142;
// Why OK could not write (the dialog stays open).
inline constexpr size_t kASEditRootKeyInvalidLine = 309;   // %s: the root key
inline constexpr size_t kASEditKeyNotOpenedLine = 310;     // %s: the key
inline constexpr size_t kASEditNameTakenLine = 311;        // %s: the new name
inline constexpr size_t kASEditNotRenamedLine = 312;       // %s: the old name, %s: the new one
inline constexpr size_t kASEditValueNotWrittenLine = 313;  // %s: the value's name
inline constexpr size_t kASEditIniNotWrittenLine = 314;    // %s: the ini file

// Starting and stopping the guard from kv6.
inline constexpr size_t kLineGuardRuns = 72;
inline constexpr size_t kLineGuardStopped = 73;
inline constexpr size_t kLineGuardNoWindow = 74;
inline constexpr size_t kLineGuardDidNotStart = 75;

// The guard's window and menu.
inline constexpr size_t kLineUndoIncomplete = 76;
// A data file (snapshot, procsurv.dat) that cannot be written or read; the
// box shown when kv6.lng itself cannot be read keeps its own text.
inline constexpr size_t kLineGuardFileNotCreated = 315;  // %s: the file
inline constexpr size_t kLineGuardFileNotOpened = 316;   // %s: the file
// A guard setting that cannot be written.
inline constexpr size_t kLineGuardValueNotSet = 317;      // %s: the value's name
inline constexpr size_t kLineGuardValueNotDeleted = 318;  // %s: the value's name
inline constexpr size_t kLineMinimize = 143;
inline constexpr size_t kLineMinimizeHint = 144;
inline constexpr size_t kLineSurvAutostart = 145;
inline constexpr size_t kLineSurvProcesses = 146;
inline constexpr size_t kLineSurvSwitch = 147;
inline constexpr size_t kLineStartWithWindows = 148;
inline constexpr size_t kLineMenuShow = 149;
inline constexpr size_t kLineMenuQuit = 150;
inline constexpr size_t kLineMenuOpenKv6 = 169;
// The autostart alert.
inline constexpr size_t kLineAseAlertTitle = 151;
inline constexpr size_t kLineAseAlertText = 152;
inline constexpr size_t kLineAseAlertNewTab = 153;
inline constexpr size_t kLineAseAlertRemovedTab = 154;
inline constexpr size_t kLineAseAlertAccept = 155;      // hint 156
inline constexpr size_t kLineAseAlertUndo = 157;        // hint 158
// The process alert.
inline constexpr size_t kLineProcAlertTitle = 159;
inline constexpr size_t kLineProcAlertText = 160;
inline constexpr size_t kLineProcAlertRemove = 161;
inline constexpr size_t kLineProcAlertRemoveHint = 162;
inline constexpr size_t kLineProcAlertClose = 163;
inline constexpr size_t kLineProcAlertCloseHint = 164;

// The update check.
namespace check_update_lines {
inline constexpr size_t kWait = 165;
inline constexpr size_t kCheckImpossible = 166;
inline constexpr size_t kLatestVersion = 167;
inline constexpr size_t kAskUpdate = 168;
inline constexpr size_t kGuardStopped = 170;
// The release description has expired or cannot be verified: the "0" is not confirmed.
inline constexpr size_t kNotConfirmed = 188;
inline constexpr size_t kServerNotAsked = 282;        // the HTTP error follows
inline constexpr size_t kAnswerNotRead = 283;         // %s: the answer's file
inline constexpr size_t kAnswerNotANumber = 284;
inline constexpr size_t kOfferNotVerified = 285;      // the reason follows
inline constexpr size_t kReleaseNotNewer = 286;       // %s: the release's version, %s: the installed one
inline constexpr size_t kNoReleaseDescription = 287;  // the HTTP error follows
inline constexpr size_t kNoReleaseSignature = 288;    // the HTTP error follows
inline constexpr size_t kDescriptionNotRead = 289;
inline constexpr size_t kOrderNotWritten = 290;    // %s: update.ini
inline constexpr size_t kUpdaterNotStarted = 291;  // %s: update.exe
}  // namespace check_update_lines

// kv6's start.
namespace single_copy_lines {
inline constexpr size_t kAnotherCopyRuns = 185;
}

// The baseline dialog.
inline constexpr size_t kBaselineCaptionLine = 250;  // also the autostart page's button
inline constexpr size_t kBaselineSaveLine = 251;
inline constexpr size_t kBaselineCompareLine = 252;
inline constexpr size_t kBaselineColumnsLine = 253;  // 253 change, 254 entry, 255 content
inline constexpr size_t kBaselineErrorLine = 256;    // "%s": the file
inline constexpr size_t kBaselineChangeLine = 257;   // 257 new, 258 removed, 259 changed

// Signatures and the publisher column.
namespace signature_lines {
inline constexpr size_t kPublisherColumn = 266;
inline constexpr size_t kChecking = 267;
inline constexpr size_t kInvalidMark = 268;
inline constexpr size_t kUntrustedRoot = 269;
inline constexpr size_t kExpired = 270;
inline constexpr size_t kUnsigned = 271;
inline constexpr size_t kMissing = 272;
inline constexpr size_t kUnreadable = 273;
inline constexpr size_t kHideWindowsOwn = 274;
inline constexpr size_t kHiddenCount = 275;  // %s: how many
inline constexpr size_t kCopySha256 = 276;
inline constexpr size_t kLookUpOnline = 277;
inline constexpr size_t kSignatureHeading = 278;
inline constexpr size_t kSignatureLine = 279;  // %s: the publisher text
inline constexpr size_t kWindowsOwn = 280;
inline constexpr size_t kCertificateChain = 281;
}  // namespace signature_lines

// ---- update.lng (the updater) ----
namespace updater_lines {
inline constexpr size_t kCaption = 0;
inline constexpr size_t kWait = 1;
inline constexpr size_t kStartQuestion = 2;
inline constexpr size_t kNoFileListUrl = 3;
inline constexpr size_t kTransferDone = 4;
inline constexpr size_t kBytes = 5;  // %d received, %d in all
inline constexpr size_t kFileLabel = 6;
inline constexpr size_t kFullStatus = 7;
inline constexpr size_t kListNotFetched = 8;
inline constexpr size_t kFetching = 9;  // %s: the file
inline constexpr size_t kNoAppPath = 10;
inline constexpr size_t kNoBaseUrl = 11;
inline constexpr size_t kCompleted = 12;
inline constexpr size_t kListEmpty = 13;
inline constexpr size_t kFailed = 14;  // the update failed a check or a transfer and has stopped
inline constexpr size_t kSwapFinished = 15;
inline constexpr size_t kSwapUndone = 16;
inline constexpr size_t kOtherFolder = 17;   // %s: update.ini's folder, %s: the updater's own
inline constexpr size_t kOtherProgram = 18;  // %s: update.ini's program, %s: kv6.exe
inline constexpr size_t kDescriptionNotRead = 19;
inline constexpr size_t kNotNewer = 20;              // %s: the release's version, %s: the installed one
inline constexpr size_t kNotNewerAndInstalled = 21;  // the same, and the files match it
inline constexpr size_t kListNotRead = 22;
inline constexpr size_t kListNotInDescription = 23;
inline constexpr size_t kDescriptionNotKept = 24;  // %s: the kept copy's path
inline constexpr size_t kFileNotInDescription = 25;  // %s: the address
inline constexpr size_t kFetchedNotRead = 26;      // %s: the file
inline constexpr size_t kProgramsRun = 27;
}  // namespace updater_lines

}  // namespace ui

// ---- the registry ----

struct LanguageLine {
  size_t line;
  std::string_view name;
  int placeholders;  // "%s"/"%d" fields the program fills in
};

namespace language_lines {

// kv6.lng's lines but the group names.
inline constexpr LanguageLine kKv6Texts[] = {
    {kExplorerInRootCaptionLine, "explorer.exe in C:\\", 0},
    {ui::kLineKillConfirm, "kill: confirm", 0},
    {entry_lines::kAskDeleteRegistry, "delete registry value: ask", 3},
    {entry_lines::kRegistryNotDeleted, "delete registry value: failed", 3},
    {entry_lines::kAskDeleteIni, "delete ini entry: ask", 4},
    {entry_lines::kIniStillThere, "delete ini entry: failed", 4},
    {entry_lines::kAskDeleteFile, "delete file: ask", 1},
    {entry_lines::kFileNotDeleted1, "delete file: failed", 1},
    {entry_lines::kFileNotDeleted2, "delete file: failed, why", 0},
    {ui::kLineProcBoxCaption, "processes: box", 1},
    {ui::kLineSurvBoxCaption, "surveillance: box", 1},
    {ui::kLineKillStatus, "kill: status", 0},
    {ui::kLineKillFailedHeading, "kill: failed", 0},
    {ui::autostart_lines::kListCaption, "entry list: box", 1},
    {ui::autostart_lines::kStateChangeFailed, "check mark: failed", 0},
    {ui::autostart_lines::kEntryWarning1, "important entry: warning 1", 0},
    {ui::autostart_lines::kEntryWarning2, "important entry: warning 2", 0},
    {ui::autostart_lines::kEntryWarning3, "important entry: warning 3", 0},
    {ui::autostart_lines::kGroupOneRefused, "open commands: refused", 0},
    {ui::kLineFolder, "process info: folder", 0},
    {ui::kLineFileName, "process info: file name", 0},
    {ui::kLineSize, "process info: size", 0},
    {ui::kLineModified, "process info: modified", 0},
    {ui::kLineLanguage, "process info: language", 0},
    {ui::kLineNoVersion, "process info: no version", 0},
    {ui::kLineYes, "process info: yes", 0},
    {ui::kLineArchive, "process info: archive", 0},
    {ui::kLineHidden, "process info: hidden", 0},
    {ui::kLineReadOnly, "process info: read-only", 0},
    {ui::kLineSystem, "process info: system", 0},
    {ui::kLineUsageCount, "process info: usage count", 0},
    {ui::kLineProcessId, "process info: process id", 0},
    {ui::kLineParentId, "process info: parent id", 0},
    {ui::kLineModuleId, "process info: module id", 0},
    {entry_lines::kShellLineWarning, "delete shell=: warning", 0},
    {ui::kLineBasePriority, "process info: base priority", 0},
    {ui::kInfoMemoryLoadLine, "information: memory load", 0},
    {ui::kInfoPhysicalLine, "information: physical memory", 0},
    {ui::kInfoAvailableLine, "information: free", 0},
    {ui::kInfoVirtualLine, "information: virtual memory", 0},
    {kReportSavedLine, "report: copy saved", 0},
    {kReportEmptyFileLine, "report: empty file", 0},
    {ui::kTextfileSaveQuestionLine, "text editor: save?", 0},
    {ui::kTextfileTitleLine, "text editor: title", 1},
    {kReportRootKeyLine, "report: root key", 0},
    {kReportKeyLine, "report: key", 0},
    {kReportNameLine, "report: name", 0},
    {kReportValueLine, "report: value", 0},
    {kReportFolderLine, "report: folder", 0},
    {kReportFileLine, "report: file", 0},
    {kReportCommandLine, "report: command", 0},
    {kReportContentsLine, "report: contents", 0},
    {ui::kLineGuardRuns, "guard: runs", 0},
    {ui::kLineGuardStopped, "guard: stopped", 0},
    {ui::kLineGuardNoWindow, "guard: no window", 0},
    {ui::kLineGuardDidNotStart, "guard: did not start", 0},
    {ui::kLineUndoIncomplete, "guard: undo incomplete", 0},
    // 77 to 121: the main window's frame, set by core/ui/main_form_model.cpp's table.
    {77, "frame: guard button", 0},
    {78, "frame: guard button's hint", 0},
    {79, "frame: manual button", 0},
    {80, "frame: manual button's hint", 0},
    {81, "frame: refresh button", 0},
    {82, "frame: refresh button's hint", 0},
    {83, "frame: tab autostart", 0},
    {84, "frame: tab processes", 0},
    {85, "frame: tab information", 0},
    {86, "frame: start locations box", 0},
    {87, "frame: entry list box", 0},
    {88, "frame: write protection", 0},
    {89, "frame: write protection's hint", 0},
    {90, "frame: edit button", 0},
    {91, "frame: edit button's hint", 0},
    {92, "frame: editor button", 0},
    {93, "frame: editor button's hint", 0},
    {94, "frame: delete button", 0},
    {95, "frame: delete button's hint", 0},
    {96, "frame: into database", 0},
    {97, "frame: into database's hint", 0},
    {98, "frame: out of database", 0},
    {99, "frame: out of database's hint", 0},
    {100, "frame: menu all", 0},
    {101, "frame: menu selected", 0},
    {102, "frame: report button", 0},
    {103, "frame: report button's hint", 0},
    {104, "frame: surveillance box", 0},
    {105, "frame: process refresh", 0},
    {106, "frame: process refresh's hint", 0},
    {107, "frame: end processes", 0},
    {108, "frame: end processes' hint", 0},
    {109, "frame: process info", 0},
    {110, "frame: process info's hint", 0},
    {111, "frame: surveillance switch", 0},
    {112, "frame: surveillance switch's hint", 0},
    {113, "frame: add watched", 0},
    {114, "frame: add watched's hint", 0},
    {115, "frame: remove watched", 0},
    {116, "frame: remove watched's hint", 0},
    {117, "frame: tick all", 0},
    {118, "frame: tick all's hint", 0},
    {119, "frame: freeware notice", 0},
    {120, "frame: update button", 0},
    {121, "frame: update button's hint", 0},
    {ui::kTextfileCaptionLine, "text editor: caption", 0},
    {ui::kTextfileWriteProtectLine, "text editor: write protection", 0},
    {ui::kTextfileWriteProtectLine + 1, "text editor: write protection's hint", 0},
    {ui::kTextfileSaveLine, "text editor: save", 0},
    {ui::kTextfileSaveLine + 1, "text editor: save's hint", 0},
    {ui::kTextfileCloseLine, "text editor: close", 0},
    {ui::kTextfileCloseLine + 1, "text editor: close's hint", 0},
    {ui::kReportSaveBtnLine, "report: save", 0},
    {ui::kReportSaveBtnLine + 1, "report: save's hint", 0},
    {ui::kReportCloseBtnLine, "report: close", 0},
    {ui::kReportCloseBtnLine + 1, "report: close's hint", 0},
    {ui::kLineProcInfoCaption, "process info: caption", 0},
    {ui::kLinePropFileBox, "process info: file box", 0},
    {ui::kLinePropProcBox, "process info: process box", 0},
    {ui::kLineProcInfoClose, "process info: close", 0},
    {ui::kASEditCaptionLine, "entry editor: caption", 0},
    {ui::kASEditKeyLine, "entry editor: key", 0},
    {ui::kASEditValueLine, "entry editor: value", 0},
    {ui::kASEditOkLine, "entry editor: save", 0},
    {ui::kASEditCancelLine, "entry editor: cancel", 0},
    {ui::kLineMinimize, "guard: minimize", 0},
    {ui::kLineMinimizeHint, "guard: minimize's hint", 0},
    {ui::kLineSurvAutostart, "guard: autostart surveillance", 0},
    {ui::kLineSurvProcesses, "guard: process surveillance", 0},
    {ui::kLineSurvSwitch, "guard: active", 0},
    {ui::kLineStartWithWindows, "guard: start with Windows", 0},
    {ui::kLineMenuShow, "guard menu: show", 0},
    {ui::kLineMenuQuit, "guard menu: exit", 0},
    {ui::kLineAseAlertTitle, "autostart alert: title", 0},
    {ui::kLineAseAlertText, "autostart alert: text", 0},
    {ui::kLineAseAlertNewTab, "autostart alert: new entries", 0},
    {ui::kLineAseAlertRemovedTab, "autostart alert: removed entries", 0},
    {ui::kLineAseAlertAccept, "autostart alert: accept", 0},
    {ui::kLineAseAlertAccept + 1, "autostart alert: accept's hint", 0},
    {ui::kLineAseAlertUndo, "autostart alert: undo", 0},
    {ui::kLineAseAlertUndo + 1, "autostart alert: undo's hint", 0},
    {ui::kLineProcAlertTitle, "process alert: title", 0},
    {ui::kLineProcAlertText, "process alert: text", 0},
    {ui::kLineProcAlertRemove, "process alert: remove", 0},
    {ui::kLineProcAlertRemoveHint, "process alert: remove's hint", 0},
    {ui::kLineProcAlertClose, "process alert: close", 0},
    {ui::kLineProcAlertCloseHint, "process alert: close's hint", 0},
    {ui::check_update_lines::kWait, "update check: wait", 0},
    {ui::check_update_lines::kCheckImpossible, "update check: impossible", 0},
    {ui::check_update_lines::kLatestVersion, "update check: latest", 0},
    {ui::check_update_lines::kAskUpdate, "update check: ask", 0},
    {ui::kLineMenuOpenKv6, "guard menu: open kv6", 0},
    {ui::check_update_lines::kGuardStopped, "update check: guard stopped", 0},
    {ui::kLineThreadCount, "process info: threads", 0},
    {entry_lines::kLogonValueRefused, "logon value: refused", 0},
    {entry_lines::kLogonValueEditWarning, "logon value: edit warning", 0},
    {entry_lines::kServiceDeleteRefused, "service: delete refused", 0},
    {entry_lines::kAskDeleteTask, "delete task: ask", 2},
    {entry_lines::kTaskNotDeleted, "delete task: failed", 1},
    {kReportTaskLine, "report: task", 0},
    {kReportServiceLine, "report: service", 0},
    {kReportDisplayNameLine, "report: display name", 0},
    {ui::single_copy_lines::kAnotherCopyRuns, "start: another copy runs", 0},
    {entry_lines::kOtherUsersValue, "reactivate: another user's", 0},
    {entry_lines::kAskReplaceFile, "reactivate: replace file?", 1},
    {ui::check_update_lines::kNotConfirmed, "update check: not confirmed", 0},
    {entry_lines::kHiddenTaskNotSwitchable, "hidden task: no check mark", 0},
    {entry_lines::kAskDeleteHiddenTask, "delete hidden task: ask", 2},
    {entry_lines::kHiddenTaskNotDeleted, "delete hidden task: failed", 1},
    {entry_lines::kWmiCheckRefused, "WMI binding: no check mark", 0},
    {entry_lines::kAskDeleteWmi, "delete WMI binding: ask", 3},
    {entry_lines::kWmiNotDeleted, "delete WMI binding: failed", 2},
    {entry_lines::kAskCancelBits, "cancel BITS job: ask", 2},
    {entry_lines::kBitsNotCancelled, "cancel BITS job: failed", 1},
    {entry_lines::kWinsockRefused, "Winsock: refused", 0},
    {entry_lines::kAskRemoveListItem, "remove list item: ask", 3},
    {entry_lines::kListItemNotRemoved, "remove list item: failed", 3},
    {entry_lines::kListItemWarning, "list item: warning", 0},
    {entry_lines::kExtensionInBrowser, "extension: in the browser", 1},
    {entry_lines::kExtensionInPolicyFile, "extension: by policy file", 1},
    {ui::kLineSignatureValid, "process info: signature valid", 0},
    {ui::kLineCertSubject, "process info: subject", 0},
    {ui::kLineCertIssuer, "process info: issuer", 0},
    {ui::kLineCertThumbprint, "process info: thumbprint", 0},
    {ui::kBaselineCaptionLine, "baseline: caption", 0},
    {ui::kBaselineSaveLine, "baseline: save", 0},
    {ui::kBaselineCompareLine, "baseline: compare", 0},
    {ui::kBaselineColumnsLine, "baseline: column change", 0},
    {ui::kBaselineColumnsLine + 1, "baseline: column entry", 0},
    {ui::kBaselineColumnsLine + 2, "baseline: column content", 0},
    {ui::kBaselineErrorLine, "baseline: error", 1},
    {ui::kBaselineChangeLine, "baseline: new", 0},
    {ui::kBaselineChangeLine + 1, "baseline: removed", 0},
    {ui::kBaselineChangeLine + 2, "baseline: changed", 0},
    {ui::signature_lines::kPublisherColumn, "publisher: column", 0},
    {ui::signature_lines::kChecking, "signature: checking", 0},
    {ui::signature_lines::kInvalidMark, "signature: invalid", 0},
    {ui::signature_lines::kUntrustedRoot, "signature: untrusted root", 0},
    {ui::signature_lines::kExpired, "signature: expired", 0},
    {ui::signature_lines::kUnsigned, "signature: unsigned", 0},
    {ui::signature_lines::kMissing, "signature: file missing", 0},
    {ui::signature_lines::kUnreadable, "signature: unreadable", 0},
    {ui::signature_lines::kHideWindowsOwn, "filter: hide Windows' own", 0},
    {ui::signature_lines::kHiddenCount, "filter: hidden count", 1},
    {ui::signature_lines::kCopySha256, "menu: copy SHA-256", 0},
    {ui::signature_lines::kLookUpOnline, "menu: look up online", 0},
    {ui::signature_lines::kSignatureHeading, "signature: heading", 0},
    {ui::signature_lines::kSignatureLine, "signature: line", 1},
    {ui::signature_lines::kWindowsOwn, "signature: Windows' own", 0},
    {ui::signature_lines::kCertificateChain, "signature: certificate chain", 0},
    {ui::check_update_lines::kServerNotAsked, "update check: server not asked", 0},
    {ui::check_update_lines::kAnswerNotRead, "update check: answer not read", 1},
    {ui::check_update_lines::kAnswerNotANumber, "update check: answer not a number", 0},
    {ui::check_update_lines::kOfferNotVerified, "update check: offer not verified", 0},
    {ui::check_update_lines::kReleaseNotNewer, "update check: release not newer", 2},
    {ui::check_update_lines::kNoReleaseDescription, "update check: no release description", 0},
    {ui::check_update_lines::kNoReleaseSignature, "update check: no signature", 0},
    {ui::check_update_lines::kDescriptionNotRead, "update check: description not read", 0},
    {ui::check_update_lines::kOrderNotWritten, "update check: update.ini not written", 1},
    {ui::check_update_lines::kUpdaterNotStarted, "update check: updater not started", 1},
    {ui::autostart_lines::kFileNotRead, "data file: not read", 1},
    {ui::autostart_lines::kDatabaseNotRead, "database command: asedb.dat not read", 1},
    {ui::autostart_lines::kFileNotWritten, "data file: not written", 1},
    {ui::kTextfileNotExactLine, "text editor: not exact", 1},
    {ui::kTextfileUnreadableLine, "text editor: unreadable", 0},
    {ui::kTextfileHoldsNulLine, "text editor: NUL character", 0},
    {ui::kTextfileOddCharactersLine, "text editor: characters the memo cannot show", 0},
    {ui::kTextfileNotFoundLine, "text editor: file not found", 1},
    {ui::kTextfileNotWrittenLine, "text editor: not written", 1},
    {ui::kTextfileAttributesLostLine, "text editor: attributes lost", 1},
    {ui::kReportNotWrittenLine, "report: not written", 1},
    {ui::kReportNotSavedLine, "report: copy not saved", 1},
    {ui::kReportNotShownLine, "report: not shown", 1},
    {kReportCreatedLine, "report: created", 1},
    {kReportTopLine, "report: top", 0},
    {kReportDateFormatLine, "report: date and time picture", 0},
    {ui::kInfoSystemBoxLine, "information: system box", 0},
    {ui::kASEditRootKeyInvalidLine, "entry editor: root key not valid", 1},
    {ui::kASEditKeyNotOpenedLine, "entry editor: key not opened", 1},
    {ui::kASEditNameTakenLine, "entry editor: name taken", 1},
    {ui::kASEditNotRenamedLine, "entry editor: not renamed", 2},
    {ui::kASEditValueNotWrittenLine, "entry editor: value not written", 1},
    {ui::kASEditIniNotWrittenLine, "entry editor: ini entry not written", 1},
    {ui::kLineGuardFileNotCreated, "guard: data file not written", 1},
    {ui::kLineGuardFileNotOpened, "guard: data file not read", 1},
    {ui::kLineGuardValueNotSet, "guard: setting not written", 1},
    {ui::kLineGuardValueNotDeleted, "guard: Run value not deleted", 1},
};

// The group names: the table of groups (core/groups.h) states each group's
// line, so the check below also keeps a new group off every other text's line.
constexpr std::array<LanguageLine, kGroupCount> GroupNameRows() {
  std::array<LanguageLine, kGroupCount> rows{};
  for (int g = 0; g < kGroupCount; ++g) rows[static_cast<size_t>(g)] = {GroupNameLine(g), "group name", 0};
  return rows;
}

template <size_t A, size_t B>
constexpr std::array<LanguageLine, A + B> Joined(const LanguageLine (&first)[A],
                                                 const std::array<LanguageLine, B>& second) {
  std::array<LanguageLine, A + B> rows{};
  for (size_t i = 0; i < A; ++i) rows[i] = first[i];
  for (size_t i = 0; i < B; ++i) rows[A + i] = second[i];
  return rows;
}

// Every line of kv6.lng that kv6 or kvguard reads.
inline constexpr auto kKv6 = Joined(kKv6Texts, GroupNameRows());

// Every line of update.lng that the updater reads.
inline constexpr LanguageLine kUpdate[] = {
    {ui::updater_lines::kCaption, "caption", 0},
    {ui::updater_lines::kWait, "wait", 0},
    {ui::updater_lines::kStartQuestion, "start?", 0},
    {ui::updater_lines::kNoFileListUrl, "update.ini: no file list address", 0},
    {ui::updater_lines::kTransferDone, "transfer done", 0},
    {ui::updater_lines::kBytes, "bytes", 2},
    {ui::updater_lines::kFileLabel, "fetching the file list", 0},
    {ui::updater_lines::kFullStatus, "full status", 0},
    {ui::updater_lines::kListNotFetched, "file list not fetched", 0},
    {ui::updater_lines::kFetching, "fetching a file", 1},
    {ui::updater_lines::kNoAppPath, "update.ini: no program folder", 0},
    {ui::updater_lines::kNoBaseUrl, "update.ini: no download address", 0},
    {ui::updater_lines::kCompleted, "completed", 0},
    {ui::updater_lines::kListEmpty, "file list empty", 0},
    {ui::updater_lines::kFailed, "failed", 0},
    {ui::updater_lines::kSwapFinished, "interrupted update completed", 0},
    {ui::updater_lines::kSwapUndone, "interrupted update undone", 0},
    {ui::updater_lines::kOtherFolder, "update.ini: another folder", 2},
    {ui::updater_lines::kOtherProgram, "update.ini: another program", 2},
    {ui::updater_lines::kDescriptionNotRead, "release description not read", 0},
    {ui::updater_lines::kNotNewer, "release not newer", 2},
    {ui::updater_lines::kNotNewerAndInstalled, "release not newer and installed", 2},
    {ui::updater_lines::kListNotRead, "file list not read", 0},
    {ui::updater_lines::kListNotInDescription, "file list not in the description", 0},
    {ui::updater_lines::kDescriptionNotKept, "release description not kept", 1},
    {ui::updater_lines::kFileNotInDescription, "fetched file not in the description", 1},
    {ui::updater_lines::kFetchedNotRead, "fetched file not read", 1},
    {ui::updater_lines::kProgramsRun, "kv6 or the guard runs", 0},
};

constexpr bool DistinctLines(std::span<const LanguageLine> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[i].line == rows[j].line) return false;
    }
  }
  return true;
}

// The number of lines a file must have for these rows.
constexpr size_t LineCount(std::span<const LanguageLine> rows) {
  size_t count = 0;
  for (const LanguageLine& row : rows) count = row.line + 1 > count ? row.line + 1 : count;
  return count;
}

static_assert(DistinctLines(kKv6), "two texts of kv6.lng share a line");
static_assert(DistinctLines(kUpdate), "two texts of update.lng share a line");

}  // namespace language_lines

}  // namespace kv
