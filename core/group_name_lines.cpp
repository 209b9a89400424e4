// A compile-time check of the table of groups (core/groups.h): no group is
// named by a line of kv6.lng that holds another text. (That no two groups
// share a line is checked in the header itself.)
#include <cstddef>

#include "core/entry_ops.h"
#include "core/groups.h"
#include "core/report.h"
#include "core/ui/as_edit_model.h"
#include "core/ui/autostart_page_model.h"
#include "core/ui/baseline_model.h"
#include "core/ui/check_update_model.h"
#include "core/ui/guard_control_model.h"
#include "core/ui/guard_model.h"
#include "core/ui/proc_info_model.h"
#include "core/ui/process_page_model.h"
#include "core/ui/report_model.h"
#include "core/ui/signature_view.h"
#include "core/ui/single_copy_model.h"
#include "core/ui/textfile_edit_model.h"

namespace kv {
namespace {

// The lines of other texts than group names, by the constants that name
// them. Some texts are read by number where they are used (the frame's
// texts, the alert's, the c:\explorer.exe caption): every line of kv6.lng as
// it was when group 34 came counts too, except the group names among them
// (so do the information page's lines: its header and proc_info_model.h both
// define ui::InfoRow and cannot be included together).
// When the language lines have one registry, this is the place to ask it.
constexpr size_t kKv6LinesWhenGroup34Came = 282;
constexpr size_t kNamedLinesOfOtherTexts[] = {
    kReportSavedLine, kReportEmptyFileLine, kReportRootKeyLine, kReportKeyLine, kReportNameLine, kReportValueLine,
    kReportFolderLine, kReportFileLine, kReportCommandLine, kReportContentsLine, kReportTaskLine,
    kReportServiceLine, kReportDisplayNameLine,
    ui::autostart_lines::kStateChangeFailed, ui::autostart_lines::kEntryWarning1,
    ui::autostart_lines::kEntryWarning2, ui::autostart_lines::kEntryWarning3, ui::autostart_lines::kGroupOneRefused,
    ui::check_update_lines::kWait, ui::check_update_lines::kCheckImpossible, ui::check_update_lines::kLatestVersion,
    ui::check_update_lines::kAskUpdate, ui::check_update_lines::kGuardStopped,
    ui::check_update_lines::kNotConfirmed,
    ui::kBaselineCaptionLine, ui::kBaselineSaveLine, ui::kBaselineCompareLine, ui::kBaselineColumnsLine,
    ui::kBaselineErrorLine, ui::kBaselineChangeLine,
    ui::kLineUndoIncomplete, ui::kLineMinimize, ui::kLineMinimizeHint, ui::kLineSurvAutostart,
    ui::kLineSurvProcesses, ui::kLineSurvSwitch, ui::kLineStartWithWindows, ui::kLineMenuShow, ui::kLineMenuQuit,
    ui::kLineMenuOpenKv6, ui::kLineProcAlertTitle, ui::kLineProcAlertText, ui::kLineProcAlertRemove,
    ui::kLineProcAlertRemoveHint, ui::kLineProcAlertClose, ui::kLineProcAlertCloseHint,
    ui::signature_lines::kPublisherColumn, ui::signature_lines::kChecking, ui::signature_lines::kInvalidMark,
    ui::signature_lines::kUntrustedRoot, ui::signature_lines::kExpired, ui::signature_lines::kUnsigned,
    ui::signature_lines::kMissing, ui::signature_lines::kUnreadable, ui::signature_lines::kHideWindowsOwn,
    ui::signature_lines::kHiddenCount, ui::signature_lines::kCopySha256, ui::signature_lines::kLookUpOnline,
    ui::signature_lines::kSignatureHeading, ui::signature_lines::kSignatureLine, ui::signature_lines::kWindowsOwn,
    ui::signature_lines::kCertificateChain,
    ui::kReportSaveBtnLine, ui::kReportCloseBtnLine,
    ui::kASEditCaptionLine, ui::kASEditKeyLine, ui::kASEditValueLine, ui::kASEditOkLine, ui::kASEditCancelLine,
    ui::single_copy_lines::kAnotherCopyRuns,
    ui::kLineKillConfirm, ui::kLineProcBoxCaption, ui::kLineSurvBoxCaption, ui::kLineKillStatus,
    ui::kLineKillFailedHeading,
    ui::kLineGuardRuns, ui::kLineGuardStopped, ui::kLineGuardNoWindow, ui::kLineGuardDidNotStart,
    ui::kTextfileCaptionLine, ui::kTextfileWriteProtectLine, ui::kTextfileSaveLine, ui::kTextfileCloseLine,
    ui::kTextfileSaveQuestionLine, ui::kTextfileTitleLine,
    ui::kLineProcInfoCaption, ui::kLinePropFileBox, ui::kLinePropProcBox, ui::kLineProcInfoClose, ui::kLineFolder,
    ui::kLineFileName, ui::kLineSize, ui::kLineModified, ui::kLineLanguage, ui::kLineNoVersion, ui::kLineYes,
    ui::kLineArchive, ui::kLineHidden, ui::kLineReadOnly, ui::kLineSystem, ui::kLineUsageCount,
    ui::kLineProcessId, ui::kLineParentId, ui::kLineModuleId, ui::kLineThreadCount, ui::kLineBasePriority,
    ui::kLineSignatureValid, ui::kLineCertSubject, ui::kLineCertIssuer, ui::kLineCertThumbprint,
    entry_lines::kAskDeleteRegistry, entry_lines::kRegistryNotDeleted, entry_lines::kAskDeleteIni,
    entry_lines::kIniStillThere, entry_lines::kAskDeleteFile, entry_lines::kFileNotDeleted1,
    entry_lines::kFileNotDeleted2, entry_lines::kShellLineWarning, entry_lines::kLogonValueRefused,
    entry_lines::kLogonValueEditWarning, entry_lines::kServiceDeleteRefused, entry_lines::kAskDeleteTask,
    entry_lines::kTaskNotDeleted, entry_lines::kOtherUsersValue, entry_lines::kAskReplaceFile,
    entry_lines::kWmiCheckRefused, entry_lines::kAskDeleteWmi, entry_lines::kWmiNotDeleted,
    entry_lines::kAskCancelBits, entry_lines::kBitsNotCancelled, entry_lines::kExtensionInBrowser,
    entry_lines::kExtensionInPolicyFile, entry_lines::kHiddenTaskNotSwitchable, entry_lines::kAskDeleteHiddenTask,
    entry_lines::kHiddenTaskNotDeleted, entry_lines::kWinsockRefused, entry_lines::kAskRemoveListItem,
    entry_lines::kListItemNotRemoved, entry_lines::kListItemWarning,
};

// Whether `line` holds another text than a group's name.
constexpr bool IsLineOfAnotherText(size_t line) {
  for (const size_t named : kNamedLinesOfOtherTexts) {
    if (line == named) return true;
  }
  const bool namedAGroupThen = line <= 8 || (line >= 172 && line <= 176) || (line >= 189 && line <= 209);
  return line < kKv6LinesWhenGroup34Came && !namedAGroupThen;
}

constexpr bool GroupNameLinesHoldNoOtherText() {
  for (const GroupInfo& group : group_table::kGroups) {
    if (IsLineOfAnotherText(group.nameLine)) return false;
  }
  return true;
}
static_assert(GroupNameLinesHoldNoOtherText(),
              "group_table::kGroups: a group's name line holds another text; take the next line at the end of kv6.lng");

}  // namespace
}  // namespace kv
