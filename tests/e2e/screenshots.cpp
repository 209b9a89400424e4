// The pictures of README.md: kv6's three pages, the guard's alert for a new
// autostart entry and the report kv6 writes, once with the German and once
// with the English language file. Made by tests/e2e/screenshots.sh (which
// converts them to PNG into docs/screenshots/), not by ./test.
//
// The fixture is a small, believable machine: kv6 installed in
// "C:\Program Files\Kelvane 6", three programs started from Run values (and two
// of them running), one of them watched by the guard; the guard then catches
// a new Run value of a coupon helper.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guard/guard_ids.h"
#include "main/control_ids.h"
#include "main/dialog_ids.h"
#include "tests/e2e/harness.h"

namespace kv::e2e {
namespace {

constexpr wchar_t kMainCaption[] = L"Kelvane 6";
constexpr wchar_t kGuardCaption[] = L"Kelvane 6 Guard";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kSettingsKey[] = L"Software\\Kelvane\\6";
constexpr wchar_t kInstallFolder[] = L"C:\\Program Files\\Kelvane 6";
// The alert's window class (its caption is not shown: a popup with a red frame).
constexpr wchar_t kAseAlertClass[] = L"TASEAlertForm";
// One check of the guard every five seconds, and Wine is slow to start things.
constexpr DWORD kAlertWaitMs = 20000;

// A program of the fixture: a Run value that starts it from its own folder.
// The made-up programs are copies of the harness's small window program; the
// one that is this program itself (tests/e2e/screenshots.sh starts it from
// there) stands for the backup tool, so that the process list shows nothing
// but the fixture and Wine.
enum class Runs { kNo, kYes, kThisProgram };
struct FixtureProgram {
  bool machine;  // the machine's Run key, not the user's
  const wchar_t* valueName;
  const wchar_t* folder;
  const wchar_t* file;
  const wchar_t* arguments;
  Runs runs;
};

constexpr FixtureProgram kPrograms[] = {
    {false, L"SoundDesk Tray", L"C:\\Program Files\\SoundDesk", L"sdtray.exe", L"/background", Runs::kYes},
    {false, L"PixelNote", L"C:\\Program Files\\PixelNote", L"pixelnote.exe", L"/autostart", Runs::kNo},
    {true, L"Northwind Backup", L"C:\\Program Files\\Northwind Backup", L"nwbackup.exe", L"--minimized",
     Runs::kThisProgram},
};
// The program the guard watches (its list is behind "Überwachung" on the process page).
constexpr const FixtureProgram& kWatched = kPrograms[2];
// What the guard catches: a Run value that appears while it watches.
constexpr wchar_t kNewValueName[] = L"QuickCoupons";
constexpr wchar_t kNewValueData[] = L"\"C:\\Users\\Public\\QuickCoupons\\qcupdate.exe\" /silent";

bool HasRowContaining(HWND list, const std::wstring& text) {
  const auto rows = ListViewRows(list);
  return rows && std::any_of(rows->begin(), rows->end(), [&](const ListRow& row) {
           return !row.columns.empty() && row.columns[0].find(text) != std::wstring::npos;
         });
}

std::wstring Upper(std::wstring text) {
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

class Screenshots : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    for (auto& program : running_) program->Stop(500);
    if (kv6_) kv6_->Stop();
    if (guard_) guard_->Stop(500);
    running_.clear();
    kv6_.reset();
    guard_.reset();
    folder_.reset();
    programFolders_.clear();
  }

  // The programs the Run values name, and the two that run (their windows minimised).
  void InstallPrograms() {
    for (const FixtureProgram& program : kPrograms) {
      const std::wstring exe = std::wstring(program.folder) + L"\\" + program.file;
      if (program.runs == Runs::kThisProgram) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        ASSERT_EQ(CompareStringOrdinal(self, -1, exe.c_str(), -1, TRUE), CSTR_EQUAL)
            << "start this program through tests/e2e/screenshots.sh";
      } else {
        auto folder = ProgramFolder::CopyTo(WindowsPathOf(KV_E2E_TESTDIST), program.folder);
        ASSERT_TRUE(folder) << "cannot make the fixture's program folder (left from an earlier run?)";
        ASSERT_TRUE(MoveFileW(folder->File(L"e2e_testwin.exe").c_str(), exe.c_str()));
        programFolders_.push_back(std::move(folder));
      }
      auto value = ScopedRegistryValue::Set(program.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kRunKey,
                                            program.valueName, Quoted(exe) + L" " + program.arguments);
      ASSERT_TRUE(value);
      runValues_.push_back(std::move(value));
      if (program.runs == Runs::kYes) {
        auto process = Process::Start(exe, program.valueName, program.folder);
        ASSERT_TRUE(process) << Process::LastStartFailure();
        HWND window = WaitForWindow(program.valueName, process->Id());
        ASSERT_TRUE(window);
        ShowWindowAsync(window, SW_MINIMIZE);
        running_.push_back(std::move(process));
      }
    }
  }

  void InstallKv6(const std::string& language) {
    folder_ = ProgramFolder::CopyTo(WindowsPathOf(KV_DIST), kInstallFolder);
    ASSERT_TRUE(folder_) << "cannot install kv6 (a folder left from an earlier run?)";
    if (language == "en") {
      // As lang/README.txt tells a user to switch: the English files over the German ones.
      for (const wchar_t* file : {L"kv6.lng", L"update.lng"}) {
        const std::wstring english = WindowsPathOf(KV_LANG_EN) + L"\\" + file;
        ASSERT_TRUE(CopyFileW(english.c_str(), folder_->File(file).c_str(), FALSE));
      }
    }
    // As kv6 writes it: the path in upper case, one a line.
    const std::wstring watched = Upper(std::wstring(kWatched.folder) + L"\\" + kWatched.file);
    std::ofstream out(std::filesystem::path(folder_->File(L"procsurv.dat")), std::ios::binary);
    for (wchar_t c : watched) out.put(static_cast<char>(c));
    out << "\r\n";
    ASSERT_TRUE(out.good());
  }

  // The guard with its autostart switch on (the process switch off: no process
  // alert), after its first snapshot.
  void StartGuard() {
    survAutostart_ = ScopedRawValue::Dword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Surveillance Autostart", 1);
    survProcesses_ = ScopedRawValue::Dword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Surveillance Processes", 0);
    ASSERT_TRUE(survAutostart_ && survProcesses_);
    guard_ = Process::Start(folder_->File(L"kvguard.exe"), L"", folder_->Path());
    ASSERT_TRUE(guard_) << Process::LastStartFailure();
    ASSERT_TRUE(WaitForAnyWindow(kGuardCaption, guard_->Id()));
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(folder_->File(L"asesurv.dat")).has_value(); }))
        << "no first snapshot";
  }

  // The pictures go to artifacts\screenshots\<language>\NAME.bmp.
  void Save(HWND window, const std::wstring& name) {
    Sleep(500);  // pages and lists fill themselves when shown
    EXPECT_TRUE(SaveScreenshot(window, outFolder_ + L"\\" + name + L".bmp"));
  }

  std::wstring outFolder_;
  std::unique_ptr<ProgramFolder> folder_;
  std::vector<std::unique_ptr<ProgramFolder>> programFolders_;
  std::vector<std::unique_ptr<ScopedRegistryValue>> runValues_;
  std::vector<std::unique_ptr<Process>> running_;
  std::unique_ptr<Process> kv6_;
  std::unique_ptr<Process> guard_;
  std::unique_ptr<ScopedRawValue> survAutostart_, survProcesses_;
  std::unique_ptr<ScopedRegistryValue> newValue_;
};

TEST_P(Screenshots, PagesGuardAlertAndReport) {
  const std::string language = GetParam();
  outFolder_ = L"screenshots\\" + std::wstring(language.begin(), language.end());
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(ArtifactsFolder() + L"\\" + outFolder_), error);
  ASSERT_FALSE(error);
  ASSERT_NO_FATAL_FAILURE(InstallPrograms());
  ASSERT_NO_FATAL_FAILURE(InstallKv6(language));
  ASSERT_NO_FATAL_FAILURE(StartGuard());

  kv6_ = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
  ASSERT_TRUE(kv6_) << Process::LastStartFailure();
  HWND window = WaitForWindow(kMainCaption, kv6_->Id());
  ASSERT_TRUE(window) << "no main window";
  HWND tab = FindControl(window, kIdTab);
  ASSERT_TRUE(tab);

  // The entries of the Run keys, the group shown at start.
  ASSERT_TRUE(WaitUntil([&] { return HasRowContaining(FindControl(window, kIdASList), kWatched.valueName); }))
      << "the fixture's Run values are not listed";
  ASSERT_NO_FATAL_FAILURE(Save(window, L"autostart"));

  ASSERT_TRUE(SelectTab(tab, 1));
  ASSERT_TRUE(WaitUntil([&] { return HasRowContaining(FindControl(window, kIdProcList), L"\\SDTRAY.EXE"); }))
      << "the running fixture program is not listed";
  ASSERT_NO_FATAL_FAILURE(Save(window, L"processes"));

  ASSERT_TRUE(SelectTab(tab, 2));
  ASSERT_NO_FATAL_FAILURE(Save(window, L"information"));
  ASSERT_TRUE(SelectTab(tab, 0));

  // Where kv6 cannot show the report itself it goes to the browser: the recorder here.
  const std::wstring opened = folder_->File(L"opened.txt");
  auto browser = ScopedFileType::Register(L".html", L"KelvaneShotsHtml", RecorderCommand(opened));
  ASSERT_TRUE(ClickButton(FindControl(window, kIdReportBtn)));
  HWND report = WaitForWindow(L"Report", kv6_->Id());
  ASSERT_TRUE(report) << "no report window";
  const std::wstring reportCopy = ArtifactsFolder() + L"\\" + outFolder_ + L"\\report.html";
  ASSERT_TRUE(CopyFileW(folder_->File(L"report.html").c_str(), reportCopy.c_str(), FALSE));
  ASSERT_TRUE(ClickButton(FindControl(report, kIdReportCloseBtn)));
  ASSERT_TRUE(WaitForWindowDestroyed(report));

  newValue_ = ScopedRegistryValue::Set(HKEY_CURRENT_USER, kRunKey, kNewValueName, kNewValueData);
  ASSERT_TRUE(newValue_);
  HWND alert = nullptr;
  WaitUntil(
      [&] {
        for (HWND shown : TopLevelWindows(guard_->Id())) {
          if (ClassName(shown) == kAseAlertClass) alert = shown;
        }
        return alert != nullptr;
      },
      kAlertWaitMs);
  ASSERT_TRUE(alert) << "no autostart alert";
  ASSERT_TRUE(WaitUntil([&] { return HasRowContaining(FindControl(alert, guard::kIdAseList), kNewValueName); }));
  ASSERT_NO_FATAL_FAILURE(Save(alert, L"guard-alert"));
  ASSERT_TRUE(ClickButton(FindControl(alert, guard::kIdAcceptBtn)));
  EXPECT_TRUE(WaitForWindowDestroyed(alert));
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values("de", "en"));

}  // namespace
}  // namespace kv::e2e
