/*
 * Builds and serves the information page, with the version and links on the left and a list of
 * system figures on the right. The frame calls CreateControls once, Layout on size changes and
 * Refresh when the page is shown; Refresh fills in the texts that depend on the language file and
 * the machine. Controls are registered with the host by ID, so the later calls find them there and
 * the page keeps no handles. Clicks come back through OnCommand, which opens a link or runs the
 * update dialog.
 */
#include "main/info_page.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "core/platform.h"
#include "core/ui/info_page_model.h"
#include "core/ui/maker.h"
#include "core/release.h"
#include "core/trusted_keys.h"
#include "core/version.h"
#include "main/check_update_form.h"
#include "main/control_ids.h"
#include "main/form_styles.h"
#include "win32/ui/controls.h"
#include "win32/system_info.h"
#include "win32/ui/window.h"

namespace kv {

using namespace form;
using win::ui::kPanelClass;

namespace {
// Wide enough for the banner of 370 with a margin of 6 on both sides: 6 + 370 + 6 = 382.
constexpr int kInfoColumnWidth = 382;
}  // namespace

void InfoPage::CreateControls(HWND panel) {
  HWND main2 = host_.Add(panel, kIdPage2MainPnl, kPanelClass, "", kPanel);
  HWND image1 = host_.Add(main2, kIdImage1, L"Static", "", SS_BITMAP | kVisible);
  SendMessageW(image1, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_));
  host_.Add(main2, kIdLabel4, L"Static", "Version:", kLabel);
  // The built-in version stands here until the first Refresh, which may put an installed release
  // in its place.
  host_.Add(main2, kIdKVVersionLbl, L"Static", kInstalledVersion, kLabel);
  host_.Add(main2, kIdLabel1, L"Static", "Copyright:", kLabel);
  host_.Add(main2, kIdLabel5, L"Static", "Kelvane, 2004", kLabel);
  host_.Add(main2, kIdLabel2, L"Static", "Kelvane Website:", kLabel);
  // SS_NOTIFY makes a static control report clicks. Without it OnCommand would get no STN_CLICKED
  // from the link labels.
  host_.Add(main2, kIdKVWebsiteLbl, L"Static", maker::kWebsiteShown, kLabel | SS_NOTIFY);
  host_.Add(main2, kIdLabel3, L"Static", "EMail:", kLabel);
  host_.Add(main2, kIdKVEmailLbl, L"Static", maker::kMail, kLabel | SS_NOTIFY);
  host_.Add(main2, kIdLabel6, L"Static", "Bugreport:", kLabel);
  host_.Add(main2, kIdKVBugreportMailLbl, L"Static", maker::kBugreportMail, kLabel | SS_NOTIFY);
  host_.Add(main2, kIdLabel8, L"Static", "Sponsor:", kLabel);
  host_.Add(main2, kIdSponsorLbl, L"Static", maker::kSponsorShown, kLabel | SS_NOTIFY);
  host_.Add(main2, kIdCPLbl, L"Static", "", kLabel);
  // These narrow texts are Windows-1252, where \xFC is the letter ü. The escape ends by itself
  // because g is no hexadecimal digit.
  host_.Add(main2, kIdKVUpdateBtn, L"Button", "Update verf\xFCgbar ?", kButton);
  HWND sysInfo = host_.Add(panel, kIdSysInfoList, WC_LISTVIEWW, "",
                           LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER | WS_TABSTOP | kVisible);
  win::ui::ListViewInit(sysInfo, 2, LVS_EX_FULLROWSELECT);
  host_.Add(panel, kIdGroupBox1, L"Button", "Systeminformationen", kGroup | WS_CLIPSIBLINGS);
}

// Takes the page size in 96-DPI units. The left column has a fixed width and the system box gets
// the rest: a page 643 wide gives boxLeft = 385 and boxWidth = 643 - 385 - 3 = 255.
void InfoPage::Layout(int width, int height) {
  const int mainHeight = height - 2 * kPageBorder;
  host_.PlaceIn(kIdPage2MainPnl, kPageBorder, kPageBorder, kInfoColumnWidth, mainHeight);
  host_.PlaceIn(kIdImage1, 6, 6, 370, 39);
  struct Row {
    int caption;
    int value;
  };
  const Row rows[] = {{kIdLabel4, kIdKVVersionLbl}, {kIdLabel1, kIdLabel5},          {kIdLabel2, kIdKVWebsiteLbl},
                      {kIdLabel3, kIdKVEmailLbl},   {kIdLabel6, kIdKVBugreportMailLbl}, {kIdLabel8, kIdSponsorLbl}};
  // Six rows of 20 starting at 58 leave top at 178, so the label below them lands at 186 and the
  // update button at 238. A further row moves both down.
  int top = 58;
  for (const Row& row : rows) {
    host_.PlaceIn(row.caption, 8, top, 120, 16);
    host_.PlaceIn(row.value, 130, top, 240, 16);
    top += 20;
  }
  host_.PlaceIn(kIdCPLbl, 8, top + 8, 341, 44);
  host_.PlaceIn(kIdKVUpdateBtn, 8, top + 60, 192, 37);
  const int boxLeft = kPageBorder + kInfoColumnWidth;
  const int boxWidth = width - boxLeft - kPageBorder;
  host_.PlaceIn(kIdGroupBox1, boxLeft, kPageBorder, boxWidth, mainHeight);
  host_.PlaceIn(kIdSysInfoList, boxLeft + 8, kPageBorder + 18, boxWidth - 16, mainHeight - 26);
  HWND sysInfo = host_.Item(kIdSysInfoList);
  win::ui::ListViewSetColumnWidth(sysInfo, 0, host_.Scaling().Scale(120));
  // The second column takes what the first and a reserve of 4 leave, 255 - 16 - 120 - 4 = 115 in
  // the example above. In a narrow window the sum turns negative and is held at 0.
  win::ui::ListViewSetColumnWidth(sysInfo, 1, host_.Scaling().Scale(std::max(boxWidth - 16 - 120 - 4, 0)));
}

// The system figures are read again on every visit.
void InfoPage::Refresh(bool) { FillInfoPage(); }

void InfoPage::FillInfoPage() {
  win::ui::SetText(host_.Item(kIdGroupBox1), host_.Language().At(ui::kInfoSystemBoxLine));
  // The release the updater installed last (its kept, verified description), else the built-in version.
  win::ui::SetText(host_.Item(kIdKVVersionLbl),
                   ReadInstalledRelease(host_.PlatformBundle().files, host_.AppPath(), BuiltInTrustedKeys(),
                                        kInstalledVersion)
                       .version);
  const std::vector<ui::InfoRow> rows = ui::BuildInfoRows(host_.Language(), win::ReadMemoryFigures(),
                                                          win::ReadVersionFigures(), host_.PlatformBundle().registry);
  HWND list = host_.Item(kIdSysInfoList);
  win::ui::ListRefill refill(list);
  for (const ui::InfoRow& row : rows) refill.Add(row.caption, row.value);
}

// The link cases only choose a target and share the Open call at the end. True means that the ID
// belongs to this page, even if the notification code led to no action; false lets the frame ask
// further.
bool InfoPage::OnCommand(int id, int code) {
  ui::InfoLink link{};
  switch (id) {
    case kIdKVWebsiteLbl:
      link = ui::InfoLink::Website;
      break;
    case kIdKVEmailLbl:
      link = ui::InfoLink::Email;
      break;
    case kIdKVBugreportMailLbl:
      link = ui::InfoLink::Bugreport;
      break;
    case kIdSponsorLbl:
      link = ui::InfoLink::Sponsor;
      break;
    case kIdKVUpdateBtn:
      // After an accepted update update.exe runs and kv6 ends.
      if (code == BN_CLICKED && ShowCheckUpdateForm(host_)) PostMessageW(host_.Frame(), WM_CLOSE, 0, 0);
      return true;
    default:
      return false;
  }
  // A link that fails to open is not reported.
  if (code == STN_CLICKED) host_.PlatformBundle().shell.Open(ui::InfoLinkTarget(link));
  return true;
}

}  // namespace kv
