// TMainForm of kv6: the frame with its three pages. It only turns window
// messages into calls; what they do is in core/ui/main_form_model.h and the
// page models.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/language.h"
#include "core/platform.h"
#include "core/ui/main_form_model.h"
#include "core/ui/main_start_model.h"
#include "main/autostart_page.h"
#include "main/guard_control.h"
#include "main/info_page.h"
#include "main/main_page.h"
#include "main/process_page.h"
#include "win32/ui/controls.h"
#include "win32/ui/message_box.h"
#include "win32/ui/window.h"

namespace kv {

class MainForm final : public win::ui::Window,
                       public PageHost,
                       private ui::IFormStartSteps,
                       private ui::ILanguageTarget {
 public:
  // The window class, by which a second start finds this window.
  static constexpr wchar_t kClassName[] = L"TMainForm";

  explicit MainForm(const Platform& platform);
  ~MainForm() override;

  // Builds the window and runs the start sequence. False when the program
  // must end (no language file).
  bool Create();
  void Show(int showCommand);

  void Status(std::string_view text) override;
  void OpenManual();

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Building and placing controls.
  void CreateControls();
  void CreateFonts();
  void ApplyFonts();
  void Layout();

  // PageHost
  HWND Frame() const override;
  HWND Add(HWND parent, int id, const wchar_t* className, std::string_view text, DWORD style,
           DWORD exStyle = 0) override;
  HWND Item(int id) const override;
  void PlaceIn(int id, int left, int top, int width, int height) override;
  const win::ui::Dpi& Scaling() const override;
  const kv::Platform& PlatformBundle() const override;
  const LanguageStrings& Language() const override;
  const std::string& AppPath() const override;
  GuardControl* Guard() override { return guard_.get(); }

  // Events.
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  LRESULT OnControlColor(HDC dc, HWND control);
  bool OnSetCursor(HWND control);
  void OnDpiChanged(const RECT& suggested);

  // Frame behaviour.
  void TabChange(bool force);

  // IFormStartSteps
  void SetAppPath() override;
  bool LanguageFileExists() override;
  void ReportMissingLanguageFile() override;
  void LoadLanguage() override;
  void ApplyLanguage() override;
  void FillGroupSelector() override;
  void ScanAutostart() override;
  void BackupStartupFiles() override;
  bool LoadDatabase(std::string& error) override;
  bool LoadInactiveList(std::string& error) override;
  void SelectFirstTab() override;
  void SelectFirstGroup() override;
  void UpdateGuardState() override;
  void ShowError(const std::string& text) override;  // also PageHost

  // ILanguageTarget
  void SetText(ui::FrameControl control, ui::TextProperty property, int tabIndex,
               const std::string& text) override;

  Platform platform_;
  std::string appPath_;
  LanguageStrings language_;
  // The pages in tab order; the autostart page also runs start steps.
  std::array<std::unique_ptr<MainPage>, 3> pages_;
  AutostartPage* autostart_ = nullptr;

  win::ui::Dpi dpi_;
  std::unordered_map<int, HWND> controls_;
  win::ui::Hints hints_;
  win::ui::UniqueGdiObject bannerBitmap_;
  win::ui::UniqueGdiObject bannerBitmapInfo_;
  win::ui::UniqueGdiObject sponsorBitmap_;
  win::ui::UniqueGdiObject background_;
  win::ui::UniqueGdiObject boldFont_;
  win::ui::UniqueGdiObject normalFont_;
  win::ui::UniqueGdiObject selectorFont_;
  win::ui::UniqueGdiObject statusFont_;
  win::ui::UniqueGdiObject guardLabelFont_;
  win::ui::UniqueGdiObject linkFont_;
  // The guard button, its label and KVGuardTimer.
  std::unique_ptr<win::ui::MessageBoxPrompts> prompts_;
  std::unique_ptr<GuardControl> guard_;
};

}  // namespace kv
