// The update check and the updater end to end, against the small HTTP server
// on 127.0.0.1 that with-update-server runs around this program: kv6's check
// answered 1 hands over to update.exe, which installs a signed release and
// starts kv6 again; tampered releases leave every installed file as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "main/control_ids.h"
#include "tests/e2e/harness.h"

namespace kv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kMainCaption[] = L"Kelvane 6";
constexpr wchar_t kGuardCaption[] = L"Kelvane 6 Guard";
constexpr wchar_t kSettingsKey[] = L"Software\\Kelvane\\6";

std::wstring Env(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length && length < 1024 ? std::wstring(value, length) : std::wstring();
}

bool WriteBytes(const std::wstring& path, const std::string& data) {
  std::ofstream out(fs::path(path), std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return !out.fail();
}

std::string Join(const std::vector<std::wstring>& texts) {
  std::string out;
  for (const auto& text : texts) {
    for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    out += " | ";
  }
  return out;
}

bool Contains(const MessageBoxInfo& box, std::wstring_view text) {
  for (const auto& line : box.texts) {
    if (line.find(text) != std::wstring::npos) return true;
  }
  return false;
}

// Presses a box's button and waits until the box has gone, so that the next
// wait finds the next box.
bool Answer(const MessageBoxInfo& box, int buttonId) {
  if (!PressMessageBoxButton(box, buttonId)) return false;
  const ULONGLONG end = GetTickCount64() + kWaitMs;
  while (IsWindow(box.window) && GetTickCount64() < end) Sleep(50);
  return !IsWindow(box.window);
}

// Every file of a folder with its bytes.
std::map<std::wstring, std::string> Snapshot(const std::wstring& folder) {
  std::map<std::wstring, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(folder))) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), fs::path(folder)).wstring()] = ReadWholeFile(entry.path().wstring()).value_or("?");
  }
  return files;
}

class UpdateTest : public ::testing::Test {
 public:
  void SetUp() override {
    const std::wstring port = Env(L"KV_UPDATE_SERVER_PORT");
    const std::wstring root = Env(L"KV_UPDATE_SERVER_ROOT");
    ASSERT_FALSE(port.empty()) << "run through tests/e2e/with-update-server";
    server_ = L"http://127.0.0.1:" + port + L"/";
    serverRoot_ = WindowsPathOf(std::string(root.begin(), root.end()));
    release_ = serverRoot_ + L"\\update";
    ClearRelease();

    folder_ = ProgramFolder::CopyOf(WindowsPathOf(KV_DIST));
    ASSERT_TRUE(folder_) << "cannot copy the install folder";
    // update.exe and kv6.exe built to trust this build's throwaway release key.
    ASSERT_TRUE(CopyFileW(WindowsPathOf(KV_E2E_UPDATE).c_str(), folder_->File(L"update.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(WindowsPathOf(KV_E2E_KV6).c_str(), folder_->File(L"kv6.exe").c_str(), FALSE));
  }

  // Writes the release's files and file list into the server's folder and signs them with kvsign.
  // `options` go to kvsign after the version (an expiry).
  void Publish(const std::map<std::wstring, std::string>& files, const std::string& list,
               const std::wstring& version = L"6.03", const std::wstring& options = L"") {
    for (const auto& [name, data] : files) ASSERT_TRUE(WriteBytes(release_ + L"\\" + name, data));
    ASSERT_TRUE(WriteBytes(release_ + L"\\filelist.txt", list));
    auto sign = Process::Start(WindowsPathOf(KV_E2E_KVSIGN),
                               L"sign \"" + release_ + L"\" \"" + WindowsPathOf(KV_E2E_RELEASE_KEY) + L"\" " + version +
                                   (options.empty() ? L"" : L" " + options),
                               release_);
    ASSERT_TRUE(sign);
    ASSERT_TRUE(sign->WaitForExit(kWaitMs));
    ASSERT_TRUE(ReadWholeFile(release_ + L"\\manifest.sig")) << "kvsign made no signature";
  }

  void ClearRelease() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(release_), error)) fs::remove(entry.path(), error);
    fs::remove(fs::path(serverRoot_ + L"\\rules.txt"), error);
  }

  // Line `index` of the installed update.lng with its "%s" fields filled in
  // order: the updater's reasons as the installed language says them.
  std::wstring UpdaterLine(size_t index, std::initializer_list<std::wstring> fields) {
    const auto lines = ReadLines(folder_->File(L"update.lng"), 1252);
    if (!lines || lines->size() <= index) {
      ADD_FAILURE() << "update.lng has no line " << index;
      return L"(no line)";
    }
    std::wstring text = (*lines)[index];
    size_t at = 0;
    for (const std::wstring& field : fields) {
      at = text.find(L"%s", at);
      if (at == std::wstring::npos) break;
      text.replace(at, 2, field);
      at += field.size();
    }
    return text;
  }

  // Starts update.exe, answers its start question and gives its last message (answered).
  std::optional<MessageBoxInfo> RunUpdater() {
    auto updater = Process::Start(folder_->File(L"update.exe"), L"", folder_->Path());
    if (!updater) return std::nullopt;
    auto start = WaitForMessageBox(updater->Id());
    if (!start || !Answer(*start, IDOK)) return std::nullopt;
    auto last = WaitForMessageBox(updater->Id(), 60000);
    if (last) {
      std::cout << "updater: " << Join(last->texts) << std::endl;
      Answer(*last, IDOK);
    }
    if (!updater->WaitForExit(kWaitMs)) updater->Stop();
    return last;
  }

  // Starts kv6 and clicks "Update verfügbar?" on its information page.
  void StartCheck(std::unique_ptr<Process>& kv6) {
    kv6 = Process::Start(folder_->File(L"kv6.exe"), L"", folder_->Path());
    ASSERT_TRUE(kv6);
    HWND window = WaitForWindow(kMainCaption, kv6->Id());
    ASSERT_TRUE(window);
    ASSERT_TRUE(SelectTab(FindControl(window, kIdTab), 2));
    ASSERT_TRUE(ClickButton(FindControl(window, kIdKVUpdateBtn)));
  }

  void Rule(const std::string& rules) { ASSERT_TRUE(WriteBytes(serverRoot_ + L"\\rules.txt", rules)); }

  // A release of a changed language file, a new file and large data, and
  // update.exe itself (the running updater replaces itself).
  std::map<std::wstring, std::string> StandardFiles() {
    std::string data(300 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
    return {{L"kv6.lng", ReadWholeFile(folder_->File(L"kv6.lng")).value_or("") + "release 6.03\r\n"},
            {L"notes.txt", "Kelvane 6.03\r\n"},
            {L"data.bin", data},
            {L"update.exe", ReadWholeFile(folder_->File(L"update.exe")).value_or("")}};
  }
  static constexpr char kStandardList[] =
      "kv6.lng|{APPPATH}\r\nnotes.txt|{apppath}\r\ndata.bin|{APPPATH}\r\nupdate.exe|{APPPATH}\r\n";

  void WriteOrder() {
    const std::wstring ini = folder_->File(L"update.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(L"Update", L"FileListDeliverURL", (server_ + L"update/filelist.txt").c_str(),
                                           ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Update", L"FileDownloadBaseURL", (server_ + L"update/").c_str(), ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Update", L"ApplicationPath", (folder_->Path() + L"\\").c_str(), ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Update", L"RestartApplication", folder_->File(L"kv6.exe").c_str(),
                                           ini.c_str()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
  }

  std::wstring Ini(const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(L"Update", key, L"", value, 1024, folder_->File(L"update.ini").c_str());
    return value;
  }

  std::unique_ptr<ProgramFolder> folder_;
  std::wstring server_;
  std::wstring serverRoot_;
  std::wstring release_;
};

TEST_F(UpdateTest, CheckAnsweredOneHandsOverAndTheUpdaterInstallsAndRestarts) {
  auto files = StandardFiles();
  ASSERT_NO_FATAL_FAILURE(Publish(files, kStandardList));
  ASSERT_TRUE(WriteBytes(release_ + L"\\checkforupdate.php", "1\r\n"));
  auto setting = ScopedRegistryValue::Set(HKEY_LOCAL_MACHINE, kSettingsKey, L"UpdateServer", server_);
  ASSERT_TRUE(setting);

  auto guard = Process::Start(folder_->File(L"kvguard.exe"), L"", folder_->Path());
  ASSERT_TRUE(guard);
  const ULONGLONG until = GetTickCount64() + kWaitMs;
  while (!FindWindowW(nullptr, kGuardCaption) && GetTickCount64() < until) Sleep(100);
  ASSERT_TRUE(FindWindowW(nullptr, kGuardCaption)) << "the guard has no window";

  std::unique_ptr<Process> kv6;
  ASSERT_NO_FATAL_FAILURE(StartCheck(kv6));
  HWND dialog = WaitForWindow(L"Update verf\u00FCgbar?", kv6->Id());
  ASSERT_TRUE(dialog) << "no update check dialog";
  SaveScreenshot(dialog, L"update_check.bmp");  // for the eye; the dialog may already be gone

  // Answer 1: the question (line 168).
  auto question = WaitForMessageBox(kv6->Id());
  ASSERT_TRUE(question);
  ASSERT_EQ(question->buttons.size(), 2u) << Join(question->texts);
  ASSERT_TRUE(Answer(*question, IDOK));

  // update.exe started, then the guard was asked to stop (line 170).
  const DWORD updaterId = WaitForProcessOfProgram(folder_->File(L"update.exe"));
  ASSERT_NE(updaterId, 0u) << "update.exe did not start";
  auto updater = Process::Attach(updaterId);
  ASSERT_TRUE(updater);
  auto guardStopped = WaitForMessageBox(kv6->Id());
  ASSERT_TRUE(guardStopped);
  ASSERT_TRUE(Answer(*guardStopped, IDOK));
  EXPECT_TRUE(guard->WaitForExit(kWaitMs)) << "the guard did not stop";
  EXPECT_TRUE(kv6->WaitForExit(kWaitMs)) << "kv6 did not end";

  EXPECT_EQ(Ini(L"FileListDeliverURL"), server_ + L"update/filelist.txt");
  EXPECT_EQ(Ini(L"FileDownloadBaseURL"), server_ + L"update/");
  EXPECT_EQ(Ini(L"ApplicationPath"), folder_->Path() + L"\\");
  EXPECT_EQ(Ini(L"RestartApplication"), folder_->File(L"kv6.exe"));
  EXPECT_FALSE(ReadWholeFile(folder_->File(L"update.dat")));

  // The updater's start question, then its completion message.
  auto start = WaitForMessageBox(updaterId);
  ASSERT_TRUE(start);
  ASSERT_TRUE(Answer(*start, IDOK));
  if (HWND progress = WaitForWindow(L"Update wird installiert...", updaterId)) SaveScreenshot(progress, L"updater.bmp");
  auto done = WaitForMessageBox(updaterId, 60000);
  ASSERT_TRUE(done);
  EXPECT_TRUE(Contains(*done, L"abgeschlossen")) << Join(done->texts);
  ASSERT_TRUE(Answer(*done, IDOK));
  EXPECT_TRUE(updater->WaitForExit(kWaitMs));

  for (const auto& [name, data] : files) {
    EXPECT_EQ(ReadWholeFile(folder_->File(name)).value_or("<none>"), data) << std::string(name.begin(), name.end());
  }
  EXPECT_FALSE(ReadWholeFile(folder_->File(L"updatefilelist.dat")));
  EXPECT_FALSE(ReadWholeFile(folder_->File(L"kv6.lng.kvold")));
  EXPECT_FALSE(ReadWholeFile(folder_->File(L"data.bin.kvnew")));

  // kv6 runs again.
  const DWORD restarted = WaitForProcessOfProgram(folder_->File(L"kv6.exe"));
  ASSERT_NE(restarted, 0u) << "kv6 was not started again";
  auto again = Process::Attach(restarted);
  EXPECT_TRUE(WaitForWindow(kMainCaption, restarted));
}

// Whoever answers the check can say "0"; the signed description says when it
// stops being current, and past that kv6 does not call its version the newest.
TEST_F(UpdateTest, AnExpiredReleaseDescriptionIsNotTakenAsNewest) {
  ASSERT_NO_FATAL_FAILURE(Publish({{L"notes.txt", "Kelvane 6.02\r\n"}}, "notes.txt|{APPPATH}\r\n", L"6.02",
                                  L"--expires 2020-01-01T00:00:00Z"));
  ASSERT_NE(ReadWholeFile(release_ + L"\\manifest.txt").value_or("").find("expires=2020-01-01T00:00:00Z"),
            std::string::npos);
  ASSERT_TRUE(WriteBytes(release_ + L"\\checkforupdate.php", "0\r\n"));
  auto setting = ScopedRegistryValue::Set(HKEY_LOCAL_MACHINE, kSettingsKey, L"UpdateServer", server_);
  ASSERT_TRUE(setting);

  std::unique_ptr<Process> kv6;
  ASSERT_NO_FATAL_FAILURE(StartCheck(kv6));
  auto box = WaitForMessageBox(kv6->Id());
  ASSERT_TRUE(box);
  EXPECT_TRUE(Contains(*box, L"nicht als aktuell best\u00E4tigt")) << Join(box->texts);
  EXPECT_EQ(box->buttons.size(), 1u) << Join(box->texts);
  ASSERT_TRUE(Answer(*box, IDOK));
  EXPECT_TRUE(WaitForWindow(kMainCaption, kv6->Id()));  // kv6 goes on
  EXPECT_TRUE(ProcessesOfProgram(folder_->File(L"update.exe")).empty()) << "update.exe was started";
  kv6->Stop();
  for (const wchar_t* name : {L"update.ini", L"update.dat", L"updatecheck.txt", L"updatecheck.sig"})
    EXPECT_FALSE(ReadWholeFile(folder_->File(name))) << std::string(name, name + wcslen(name));
}

TEST_F(UpdateTest, TamperedReleasesChangeNothingAndStartNothing) {
  struct Case {
    const char* name;
    std::function<void(UpdateTest&)> publish;
    std::wstring why;  // part of the reason the updater gives (empty: any)
  };
  // update.lng line 25: a fetched file that does not match (after its address);
  // line 20: a release that is not newer.
  const std::wstring notInDescription = UpdaterLine(25, {L""});
  const std::wstring notNewer = UpdaterLine(20, {L"6.01", L"6.02"});
  const Case cases[] = {
      {"bad signature",
       [](UpdateTest& t) {
         t.Publish(t.StandardFiles(), kStandardList);
         std::string sig = ReadWholeFile(t.release_ + L"\\manifest.sig").value_or("");
         sig[3] ^= 0x40;
         WriteBytes(t.release_ + L"\\manifest.sig", sig);
       },
       L"signature"},
      {"wrong digest",
       [](UpdateTest& t) {
         t.Publish(t.StandardFiles(), kStandardList);
         WriteBytes(t.release_ + L"\\notes.txt", "Kelvane 6.66\r\n");
       },
       notInDescription},
      {"size + 1",
       [](UpdateTest& t) {
         auto files = t.StandardFiles();
         t.Publish(files, kStandardList);
         WriteBytes(t.release_ + L"\\data.bin", files[L"data.bin"] + "!");
       },
       L"larger than allowed"},
      {"lower version", [](UpdateTest& t) { t.Publish(t.StandardFiles(), kStandardList, L"6.01"); }, notNewer},
      {"a ..\\x name",
       [](UpdateTest& t) { t.Publish(t.StandardFiles(), std::string(kStandardList) + "..\\x|{APPPATH}\r\n"); },
       L"not a plain file name"},
      {"truncated body",
       [](UpdateTest& t) {
         t.Publish(t.StandardFiles(), kStandardList);
         t.Rule("data.bin truncate\n");
       },
       {}},
      {"endless body",
       [](UpdateTest& t) {
         t.Publish(t.StandardFiles(), kStandardList);
         t.Rule("data.bin endless\n");
       },
       L"larger than allowed"},
      {"404 halfway",
       [](UpdateTest& t) {
         t.Publish(t.StandardFiles(), kStandardList);
         t.Rule("data.bin 404\n");
       },
       L"status 404"},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      ASSERT_NO_FATAL_FAILURE(SetUp());
    }
    first = false;
    ASSERT_NO_FATAL_FAILURE(c.publish(*this));
    ASSERT_NO_FATAL_FAILURE(WriteOrder());
    const auto before = Snapshot(folder_->Path());

    auto updater = Process::Start(folder_->File(L"update.exe"), L"", folder_->Path());
    ASSERT_TRUE(updater);
    auto start = WaitForMessageBox(updater->Id());
    ASSERT_TRUE(start);
    ASSERT_TRUE(Answer(*start, IDOK));
    auto failure = WaitForMessageBox(updater->Id(), 60000);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(Contains(*failure, L"fehlgeschlagen")) << Join(failure->texts);
    if (!c.why.empty()) {
      EXPECT_TRUE(Contains(*failure, c.why)) << Join(failure->texts);
    }
    std::cout << c.name << ": " << Join(failure->texts) << "\n";
    ASSERT_TRUE(Answer(*failure, IDOK));
    Sleep(500);
    updater->Stop();

    auto after = Snapshot(folder_->Path());
    // The list stays after a run that ended early; nothing else may differ.
    after.erase(L"updatefilelist.dat");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(ProcessesOfProgram(folder_->File(L"kv6.exe")).empty()) << "kv6 was started";
  }
}

TEST_F(UpdateTest, TheSameReleaseReplayedAfterANewerOneIsRefusedAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(WriteOrder());
  ASSERT_TRUE(WritePrivateProfileStringW(L"Update", L"RestartApplication", L"", folder_->File(L"update.ini").c_str()));
  // The older release, signed and kept by someone on the way.
  auto older = StandardFiles();
  ASSERT_NO_FATAL_FAILURE(Publish(older, kStandardList, L"6.03"));
  const std::wstring replay = serverRoot_ + L"\\replay";
  std::error_code error;
  fs::remove_all(fs::path(replay), error);
  fs::copy(fs::path(release_), fs::path(replay), error);
  ASSERT_FALSE(error) << error.message();

  ClearRelease();
  auto newer = StandardFiles();
  newer[L"notes.txt"] = "Kelvane 6.04\r\n";
  ASSERT_NO_FATAL_FAILURE(Publish(newer, kStandardList, L"6.04"));
  auto done = RunUpdater();
  ASSERT_TRUE(done);
  EXPECT_TRUE(Contains(*done, L"abgeschlossen")) << Join(done->texts);
  EXPECT_EQ(ReadWholeFile(folder_->File(L"notes.txt")).value_or(""), "Kelvane 6.04\r\n");
  EXPECT_TRUE(ReadWholeFile(folder_->File(L"kvrelease.txt")).value_or("").find("version=6.04") != std::string::npos);
  EXPECT_TRUE(ReadWholeFile(folder_->File(L"kvrelease.sig")));
  EXPECT_FALSE(ReadWholeFile(folder_->File(L"kvswap.txt")));

  // The server now answers with the older release, signature and all.
  ClearRelease();
  for (const auto& entry : fs::directory_iterator(fs::path(replay))) {
    ASSERT_TRUE(fs::copy_file(entry.path(), fs::path(release_) / entry.path().filename(),
                              fs::copy_options::overwrite_existing, error))
        << error.message();
  }
  // Names and digests only: a failed comparison then prints little.
  const auto digests = [this] {
    std::map<std::wstring, size_t> out;
    for (const auto& [name, data] : Snapshot(folder_->Path())) out[name] = std::hash<std::string>()(data);
    // The running updater's old copy stays until the next start, which removes it.
    out.erase(L"update.exe.kvold");
    out.erase(L"updatefilelist.dat");
    return out;
  };
  const auto before = digests();
  auto refused = RunUpdater();
  ASSERT_TRUE(refused);
  EXPECT_TRUE(Contains(*refused, L"fehlgeschlagen")) << Join(refused->texts);
  EXPECT_TRUE(Contains(*refused, UpdaterLine(20, {L"6.03", L"6.04"}))) << Join(refused->texts);
  EXPECT_EQ(digests(), before);
  EXPECT_TRUE(ProcessesOfProgram(folder_->File(L"kv6.exe")).empty()) << "kv6 was started";
}

TEST_F(UpdateTest, ARefusedReleaseStartsTheGuardAgainThatKv6Stopped) {
  ASSERT_NO_FATAL_FAILURE(Publish(StandardFiles(), kStandardList, L"6.01"));
  ASSERT_NO_FATAL_FAILURE(WriteOrder());
  // kv6 writes this when the guard ran before it stopped it for the update.
  ASSERT_TRUE(WritePrivateProfileStringW(L"Update", L"RestartGuard", L"1", folder_->File(L"update.ini").c_str()));
  ASSERT_TRUE(ProcessesOfProgram(folder_->File(L"kvguard.exe")).empty());
  auto refused = RunUpdater();
  ASSERT_TRUE(refused);
  EXPECT_TRUE(Contains(*refused, UpdaterLine(20, {L"6.01", L"6.02"}))) << Join(refused->texts);
  const DWORD guardId = WaitForProcessOfProgram(folder_->File(L"kvguard.exe"));
  EXPECT_NE(guardId, 0u) << "the guard was not started again";
  if (auto guard = Process::Attach(guardId)) {
    // Its window lives in the notification area: found hidden.
    const ULONGLONG until = GetTickCount64() + kWaitMs;
    while (!FindWindowW(nullptr, kGuardCaption) && GetTickCount64() < until) Sleep(100);
    EXPECT_TRUE(FindWindowW(nullptr, kGuardCaption)) << "the guard has no window";
    guard->Stop();
  }
  EXPECT_TRUE(ProcessesOfProgram(folder_->File(L"kv6.exe")).empty()) << "kv6 was started";
}

}  // namespace
}  // namespace kv::e2e
