/*
 * Checks the logic that decides when a tray icon and its window are shown, with a host that only
 * records. A test sends events through On or changes a setting, and each resulting host call is
 * logged as a short string. Take hands the log over and empties it, so a comparison sees just the
 * calls since the last Take, and their order counts.
 */
#include "core/ui/tray_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kv::ui {
namespace {

class RecordingHost : public ITrayHost {
 public:
  bool AddIcon(const std::string& tip) override {
    calls.push_back("add " + tip);
    // The attempt is logged before the answer is given, so a refused icon still shows up as "add".
    return addWorks;
  }
  void RemoveIcon() override { calls.push_back("remove"); }
  void SetTip(const std::string& tip) override { calls.push_back("tip " + tip); }
  void ShowWindow(bool show) override { calls.push_back(show ? "show" : "hide"); }
  void RestoreWindow() override { calls.push_back("restore"); }
  void PopupMenu() override { calls.push_back("menu"); }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  bool addWorks = true;
};

using Calls = std::vector<std::string>;

// The guard's settings: icon only while minimized, restore on double click.
TEST(TrayModel, StateTable) {
  RecordingHost host;
  TrayModel tray(host, "Kelvane 6 Guard");
  tray.SetHasPopupMenu(true);
  struct Step {
    TrayEvent event;
    Calls calls;
    bool iconShown;
    bool minimized;
  };
  // All rows run on one tray, and each starts in the state the row before left, so they cannot be
  // reordered. When minimizing, the icon is added before the window is hidden; when restoring, it
  // is removed last. Destroyed takes the icon away but leaves the minimized state as it was.
  const Step steps[] = {
      {TrayEvent::IconContextMenu, {"menu"}, false, false},
      {TrayEvent::Minimized, {"add Kelvane 6 Guard", "hide"}, true, true},
      {TrayEvent::IconClick, {}, true, true},  // a single click does nothing with double-click restore
      {TrayEvent::IconContextMenu, {"menu"}, true, true},
      {TrayEvent::TaskbarCreated, {"add Kelvane 6 Guard"}, true, true},
      {TrayEvent::IconDblClick, {"show", "restore", "remove"}, false, false},
      {TrayEvent::TaskbarCreated, {}, false, false},  // no icon to bring back
      {TrayEvent::Minimized, {"add Kelvane 6 Guard", "hide"}, true, true},
      {TrayEvent::SysRestore, {"show", "restore", "remove"}, false, false},
      {TrayEvent::Minimized, {"add Kelvane 6 Guard", "hide"}, true, true},
      {TrayEvent::Destroyed, {"remove"}, false, true},
      {TrayEvent::IconDblClick, {}, false, true},  // nothing after the window is gone
  };
  int row = 0;
  for (const Step& s : steps) {
    tray.On(s.event);
    EXPECT_EQ(host.Take(), s.calls) << "step " << row;
    EXPECT_EQ(tray.IconShown(), s.iconShown) << "step " << row;
    EXPECT_EQ(tray.Minimized(), s.minimized) << "step " << row;
    ++row;
  }
}

TEST(TrayModel, ClickModeAlwaysModeNoMenuAndARefusedIcon) {
  RecordingHost host;
  TrayModel tray(host, "Title");
  tray.SetRestoreMode(RestoreMode::Click);
  tray.On(TrayEvent::IconContextMenu);
  EXPECT_TRUE(host.Take().empty()) << "no popup menu assigned";
  // The mode takes effect at once, without waiting for an event. The icon is then already there
  // when the window is minimized, which leaves only "hide".
  tray.SetTrayMode(TrayMode::Always);
  EXPECT_EQ(host.Take(), (Calls{"add Title"}));
  tray.On(TrayEvent::Minimized);
  EXPECT_EQ(host.Take(), (Calls{"hide"}));
  // In click mode the double click is the one ignored, the reverse of the table above.
  tray.On(TrayEvent::IconDblClick);
  EXPECT_TRUE(host.Take().empty());
  tray.On(TrayEvent::IconClick);
  EXPECT_EQ(host.Take(), (Calls{"show", "restore"})) << "the icon stays in always mode";
  // The window is open again at this point, so leaving always mode removes the icon.
  tray.SetTrayMode(TrayMode::OnMinimize);
  EXPECT_EQ(host.Take(), (Calls{"remove"}));

  // No notification area: the window stays minimized instead of vanishing.
  host.addWorks = false;
  tray.On(TrayEvent::Minimized);
  EXPECT_EQ(host.Take(), (Calls{"add Title"}));
  EXPECT_FALSE(tray.IconShown());
}

TEST(TrayModel, TipIsTheHintOrTheTitleCutTo63Characters) {
  EXPECT_EQ(TrayTip("", "Kelvane 6 Guard"), "Kelvane 6 Guard");
  EXPECT_EQ(TrayTip("Hint", "Kelvane 6 Guard"), "Hint");
  EXPECT_EQ(TrayTip(std::string(80, 'x'), ""), std::string(63, 'x'));
  RecordingHost host;
  TrayModel tray(host, "Title");
  tray.SetHint("First");
  EXPECT_TRUE(host.Take().empty()) << "no icon yet";
  tray.On(TrayEvent::Minimized);
  host.Take();
  tray.SetHint("Second");
  // Setting the same hint again causes no second call: one "tip Second" is logged for the two
  // lines.
  tray.SetHint("Second");
  EXPECT_EQ(host.Take(), (Calls{"tip Second"}));
}

}  // namespace
}  // namespace kv::ui
