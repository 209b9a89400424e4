/*
 * Exercises the task scheduler wrapper against the real Task Scheduler, and the reading of a
 * task's actions against hand-made COM objects. A second, direct connection registers tasks from
 * XML and checks what the scheduler stores, so the wrapper is never its own witness. Each
 * scheduler test works in a uniquely named folder that the fixture clears afterwards. Where the
 * scheduler cannot list tasks or read actions back, a test first checks that the wrapper reports
 * failure where it should, then skips. The fake action list at the end needs no scheduler at all.
 */
#include "win32/task_scheduler.h"

#include <gtest/gtest.h>
#include <taskschd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "win32/com_handler_action.h"
#include "win32/handles.h"
#include "win_test_support.h"

namespace kv::win {
namespace {

// Ж is Cyrillic, outside code page 1252: a name holding it reaches the core as '?'.
constexpr wchar_t kZhe[] = L"\u0416";

// The scheduler reached directly, to set up tasks and to see what it really stores.
class DirectScheduler {
 public:
  // Four empty variants connect to the local machine as the current user. The root folder is
  // fetched only after both steps succeed, so a null root stands for a failure at any stage.
  DirectScheduler() {
    const UniqueVariant none;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                   service_.PutVoid())) &&
        SUCCEEDED(service_->Connect(none.Get(), none.Get(), none.Get(), none.Get())))
      root_ = Folder(L"\\");
  }
  // Has to be checked before the other methods are used, because they call through the root or the
  // service without testing for null.
  bool Connected() const { return static_cast<bool>(root_); }

  // Gives a null pointer when the folder cannot be opened, so callers can test the result
  // directly.
  ComPtr<ITaskFolder> Folder(const std::wstring& path) const {
    ComPtr<ITaskFolder> folder;
    const UniqueBstr name(SysAllocString(path.c_str()));
    if (FAILED(service_->GetFolder(name.Get(), folder.Put()))) folder.Reset();
    return folder;
  }
  bool CreateFolder(const std::wstring& path) const {
    ComPtr<ITaskFolder> folder;
    const UniqueBstr name(SysAllocString(path.c_str()));
    const UniqueVariant none;
    return SUCCEEDED(root_->CreateFolder(name.Get(), none.Get(), folder.Put()));
  }
  void DeleteFolder(const std::wstring& path) const {
    const UniqueBstr name(SysAllocString(path.c_str()));
    root_->DeleteFolder(name.Get(), 0);
  }
  // The path is taken from the root folder, and an existing task of the same path is overwritten.
  // No user or password is given: the task is set to run under the token of a logged-on user.
  bool Register(const std::wstring& path, const std::wstring& xml) const {
    ComPtr<IRegisteredTask> task;
    const UniqueBstr name(SysAllocString(path.c_str()));
    const UniqueBstr text(SysAllocString(xml.c_str()));
    const UniqueVariant none;
    return SUCCEEDED(root_->RegisterTask(name.Get(), text.Get(), TASK_CREATE_OR_UPDATE, none.Get(), none.Get(),
                                         TASK_LOGON_INTERACTIVE_TOKEN, none.Get(), task.Put()));
  }
  ComPtr<IRegisteredTask> Task(const std::wstring& path) const {
    ComPtr<IRegisteredTask> task;
    const UniqueBstr name(SysAllocString(path.c_str()));
    if (FAILED(root_->GetTask(name.Get(), task.Put()))) task.Reset();
    return task;
  }
  bool Exists(const std::wstring& path) const { return static_cast<bool>(Task(path)); }
  // -1 when the task is gone or its state cannot be read.
  int Enabled(const std::wstring& path) const {
    const ComPtr<IRegisteredTask> task = Task(path);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (!task || FAILED(task->get_Enabled(&enabled))) return -1;
    // A COM true is -1, not 1, so the value is compared with false and mapped to 0 or 1.
    return enabled != VARIANT_FALSE ? 1 : 0;
  }
  // Splits the full path at its last backslash, since a folder deletes its tasks by name:
  // "\Dir\Gone" becomes folder "\Dir" and task "Gone". For a task directly below the root the
  // folder part would be empty, hence the special case. The outcome is ignored, so the cleanup may
  // call this for tasks that a test has already deleted.
  void Delete(const std::wstring& path) const {
    const size_t slash = path.rfind(L'\\');
    const ComPtr<ITaskFolder> folder = Folder(slash == 0 ? L"\\" : path.substr(0, slash));
    const UniqueBstr name(SysAllocString(path.substr(slash + 1).c_str()));
    if (folder) folder->DeleteTask(name.Get(), 0);
  }

  // The scheduler call this machine lacks for reading tasks back, by behaviour
  // on a task that exists; empty when both work.
  std::string MissingListingCall(const std::wstring& folderPath, const std::wstring& taskPath) const {
    // Two probes in the order a listing needs them: first the number of tasks in the folder, then
    // the actions of one task. Callers tell the two answers apart by how the text begins, so its
    // first words matter.
    const ComPtr<ITaskFolder> folder = Folder(folderPath);
    ComPtr<IRegisteredTaskCollection> tasks;
    LONG count = 0;
    if (!folder || FAILED(folder->GetTasks(TASK_ENUM_HIDDEN, tasks.Put())) || FAILED(tasks->get_Count(&count)))
      return "IRegisteredTaskCollection::get_Count fails (Wine: E_NOTIMPL), so no task can be listed";
    const ComPtr<IRegisteredTask> task = Task(taskPath);
    ComPtr<ITaskDefinition> definition;
    ComPtr<IActionCollection> actions;
    // Reset because the first probe left the number of tasks here. Zero actions counts as a
    // missing call, so the task passed in must have been registered with at least one action.
    count = 0;
    if (!task || FAILED(task->get_Definition(definition.Put())) || FAILED(definition->get_Actions(actions.Put())) ||
        FAILED(actions->get_Count(&count)) || count == 0)
      return "IRegisteredTask::get_Definition gives no actions (Wine: IActionCollection::get_Count is E_NOTIMPL)";
    return {};
  }

 private:
  // Declared first, so COM is ready before the constructor body creates the service, and is left
  // only after the two pointers below have released their objects.
  ComScope com_;
  ComPtr<ITaskService> service_;
  ComPtr<ITaskFolder> root_;
};

struct Action {
  std::wstring command;    // empty: an action that starts no program
  std::wstring arguments;
};

// Works through the input once, character by character, so the ampersands that begin the inserted
// entities are not escaped a second time. A closing angle bracket may stand as it is in this text.
std::wstring Escape(const std::wstring& text) {
  std::wstring out;
  for (const wchar_t c : text) {
    if (c == L'&')
      out += L"&amp;";
    else if (c == L'<')
      out += L"&lt;";
    else if (c == L'"')
      out += L"&quot;";
    else
      out.push_back(c);
  }
  return out;
}

// Builds the smallest definition the tests need. It has no triggers, so a registered task does not
// start by itself.
std::wstring TaskXml(const std::vector<Action>& actions, bool enabled, bool hidden) {
  std::wstring xml =
      L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
      L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
      L"<Settings><Enabled>";
  xml += enabled ? L"true" : L"false";
  xml += L"</Enabled><Hidden>";
  xml += hidden ? L"true" : L"false";
  xml += L"</Hidden></Settings><Actions>";
  for (const Action& action : actions) {
    // An action without a command becomes a COM handler with a fixed class id, and its arguments
    // are ignored. The tests use it as the action that must not be taken for a program.
    if (action.command.empty()) {
      xml += L"<ComHandler><ClassId>{0f87369f-a4e5-4cfc-bd3e-73e6154572dd}</ClassId></ComHandler>";
      continue;
    }
    xml += L"<Exec><Command>" + Escape(action.command) + L"</Command>";
    // The element is left out when there are no arguments, so reading a task whose program has
    // none is covered too.
    if (!action.arguments.empty()) xml += L"<Arguments>" + Escape(action.arguments) + L"</Arguments>";
    xml += L"</Exec>";
  }
  return xml + L"</Actions></Task>";
}

// A task folder of the test's own below the root; every task and subfolder
// made through it is removed at the end, deepest first.
class TaskSchedulerTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. The cleanup still runs, but finds both
  // lists empty and so never touches the missing root.
  void SetUp() override {
    ASSERT_TRUE(direct_.Connected()) << "the Task Scheduler does not connect";
    folder_ = MakeFolder(L"\\" + Widen(wintest::UniqueName("KelvaneTest")));
  }
  // Tasks go before folders, because the scheduler does not delete a folder that still holds
  // something. Going backwards removes a subfolder before its parent, as parents are made first.
  void TearDown() override {
    for (auto it = tasks_.rbegin(); it != tasks_.rend(); ++it) direct_.Delete(*it);
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) direct_.DeleteFolder(*it);
  }

  // Returns the path it was given, so a caller can make a folder and build task paths on it in one
  // step. A failure is recorded but does not stop the test.
  std::wstring MakeFolder(const std::wstring& path) {
    EXPECT_TRUE(direct_.CreateFolder(path)) << Narrow(path);
    folders_.push_back(path);
    return path;
  }
  // Registers a task by its full path; false (with a failure) when the scheduler refuses it.
  bool Register(const std::wstring& path, const std::vector<Action>& actions, bool enabled = true,
                bool hidden = false) {
    // Noted before the attempt, so the cleanup covers the path whatever the scheduler answers.
    tasks_.push_back(path);
    const bool registered = direct_.Register(path, TaskXml(actions, enabled, hidden));
    EXPECT_TRUE(registered) << Narrow(path);
    return registered;
  }

  DirectScheduler direct_;
  std::wstring folder_;

 private:
  std::vector<std::wstring> tasks_;
  std::vector<std::wstring> folders_;
};

// Compares the path exactly, case included, and gives null when nothing matches. The pointer leads
// into the caller's vector and lasts only until that vector changes.
const ScheduledTask* FindTask(const std::vector<ScheduledTask>& tasks, const std::string& path) {
  const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const ScheduledTask& t) { return t.path == path; });
  return it == tasks.end() ? nullptr : &*it;
}

TEST_F(TaskSchedulerTest, ListsEveryTaskWithItsProgramActionsStateAndPathFolderBeforeSubfolder) {
  const std::wstring sub = MakeFolder(folder_ + L"\\Sub");
  const std::wstring first = folder_ + L"\\First";
  const std::wstring second = folder_ + L"\\Second";
  const std::wstring nested = sub + L"\\Nested";
  // A program, a handler and a program again: the order of the programs is tested across an action
  // that must be left out. This task is also hidden, so the listing has to ask for hidden tasks.
  ASSERT_TRUE(Register(first,
                       {{L"C:\\Program Files\\Kelvane Test\\a.exe", L"-x \"quoted arg\" & more"},
                        {L"", L""},
                        {L"%SystemRoot%\\notepad.exe", L""}},
                       true, true));
  ASSERT_TRUE(Register(second, {{L"c:\\b.exe", L"/b"}}, false));
  ASSERT_TRUE(Register(nested, {{L"", L""}}));

  Win32TaskScheduler scheduler;
  // A recognisable entry placed in advance, to show whether a failed call has cleared or partly
  // filled its output.
  std::vector<ScheduledTask> tasks(1, ScheduledTask{"sentinel", true, {}});
  if (!scheduler.Tasks(tasks)) {
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].path, "sentinel") << "a failed listing leaves its output untouched";
    // A failed listing is excused only if the direct connection meets the same gap; otherwise the
    // wrapper itself is at fault and the test fails.
    const std::string missing = direct_.MissingListingCall(folder_, first);
    if (!missing.empty()) GTEST_SKIP() << missing;
    FAIL() << "Tasks() failed although the scheduler lists tasks";
  }
  // The listing may succeed while the actions cannot be read, and then the checks of programs
  // below would fail for no reason of the wrapper's.
  const std::string missing = direct_.MissingListingCall(folder_, first);
  if (!missing.empty()) GTEST_SKIP() << missing;

  const ScheduledTask* a = FindTask(tasks, Narrow(first));
  const ScheduledTask* b = FindTask(tasks, Narrow(second));
  const ScheduledTask* c = FindTask(tasks, Narrow(nested));
  ASSERT_TRUE(a && b && c) << "hidden, disabled and nested tasks are all listed";
  EXPECT_TRUE(a->enabled);
  EXPECT_FALSE(b->enabled);
  EXPECT_TRUE(c->enabled);
  // Program actions only, in order, as stored (not expanded).
  ASSERT_EQ(a->programs.size(), 2u);
  EXPECT_EQ(a->programs[0].path, "C:\\Program Files\\Kelvane Test\\a.exe");
  EXPECT_EQ(a->programs[0].arguments, "-x \"quoted arg\" & more");
  EXPECT_EQ(a->programs[1].path, "%SystemRoot%\\notepad.exe");
  EXPECT_EQ(a->programs[1].arguments, "");
  ASSERT_EQ(b->programs.size(), 1u);
  EXPECT_EQ(b->programs[0].arguments, "/b");
  EXPECT_TRUE(c->programs.empty());
  // The COM handlers, apart from the programs.
  ASSERT_EQ(a->comHandlers.size(), 1u);
  // Registered in lower case and compared in upper case, so the test does not depend on the case
  // in which the scheduler returns the id.
  EXPECT_EQ(AsciiUpper(a->comHandlers[0].classId), "{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}");
  EXPECT_TRUE(b->comHandlers.empty());
  EXPECT_EQ(c->comHandlers.size(), 1u);
  // A folder's own tasks come before those of its subfolders.
  EXPECT_LT(a, c);
  // Both pointers lead into the same vector, so the lower address is the earlier entry.
  EXPECT_LT(b, c);
}

TEST_F(TaskSchedulerTest, SetEnabledSwitchesTheStoredStateBothWaysOrReportsFailure) {
  const std::wstring path = folder_ + L"\\Switch";
  ASSERT_TRUE(Register(path, {{L"c:\\s.exe", L""}}));
  // The task must start out enabled, or switching it off would prove nothing.
  ASSERT_EQ(direct_.Enabled(path), 1);

  Win32TaskScheduler scheduler;
  const bool disabled = scheduler.SetEnabled(Narrow(path), false);
  // Asks the scheduler itself whether the switch took effect. If the task stayed enabled, the
  // wrapper must have noticed and returned false, even though the underlying call reported
  // success.
  if (direct_.Enabled(path) == 1) {
    EXPECT_FALSE(disabled) << "success reported while the task stays enabled";
    GTEST_SKIP() << "IRegisteredTask::put_Enabled returns S_OK but keeps the task enabled (Wine)";
  }
  EXPECT_TRUE(disabled);
  EXPECT_EQ(direct_.Enabled(path), 0);
  EXPECT_TRUE(scheduler.SetEnabled(Narrow(path), false)) << "already disabled";
  std::vector<ScheduledTask> tasks;
  // The listing is an extra check here: the stored state has been verified directly, so a machine
  // without listing still runs the rest.
  if (scheduler.Tasks(tasks)) {
    const ScheduledTask* listed = FindTask(tasks, Narrow(path));
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->enabled);
  }
  EXPECT_TRUE(scheduler.SetEnabled(Narrow(path), true));
  EXPECT_EQ(direct_.Enabled(path), 1);
  EXPECT_TRUE(direct_.Exists(path)) << "switched, never registered anew";
}

TEST_F(TaskSchedulerTest, DeleteRemovesOnlyThatTask) {
  const std::wstring gone = folder_ + L"\\Gone";
  const std::wstring kept = folder_ + L"\\Kept";
  ASSERT_TRUE(Register(gone, {{L"c:\\g.exe", L""}}));
  ASSERT_TRUE(Register(kept, {{L"c:\\k.exe", L""}}));

  Win32TaskScheduler scheduler;
  EXPECT_TRUE(scheduler.Delete(Narrow(gone)));
  // The neighbour in the same folder shows that the deletion was by task and not by folder.
  EXPECT_FALSE(direct_.Exists(gone));
  EXPECT_TRUE(direct_.Exists(kept));
  EXPECT_FALSE(scheduler.Delete(Narrow(gone))) << "already deleted";
  EXPECT_TRUE(direct_.Folder(folder_)) << "the folder stays";
}

TEST_F(TaskSchedulerTest, RemoveProgramTakesOnlyThatProgramAndKeepsTheTask) {
  const std::wstring path = folder_ + L"\\Grown";
  // The position passed to RemoveProgram counts programs only. Here added.exe is the third action
  // but the second program, so its position is 1, with the handler between the two not counted.
  ASSERT_TRUE(Register(path, {{L"c:\\kept.exe", L"/k"}, {L"", L""}, {L"c:\\added.exe", L""}}));
  Win32TaskScheduler scheduler;
  const std::string task = Narrow(path);
  // Position and program must both match: the first call names an existing position with the wrong
  // path, the second the right path with a position past the end. Both leave the task as it was,
  // which the successful call afterwards relies on.
  EXPECT_FALSE(scheduler.RemoveProgram(task, 1, TaskProgram{"c:\\other.exe", ""})) << "not that program";
  EXPECT_FALSE(scheduler.RemoveProgram(task, 2, TaskProgram{"c:\\added.exe", ""})) << "no third program";
  const bool removed = scheduler.RemoveProgram(task, 1, TaskProgram{"c:\\added.exe", ""});
  ASSERT_TRUE(direct_.Exists(path)) << "the task is never deleted";
  const std::string missing = direct_.MissingListingCall(folder_, path);
  if (!missing.empty()) {
    // Without a way to read the actions, the wrapper cannot confirm which program stands at the
    // position, so refusing is the expected answer.
    EXPECT_FALSE(removed) << "a program that cannot be read back is not removed";
    GTEST_SKIP() << missing;
  }
  EXPECT_TRUE(removed);
  std::vector<ScheduledTask> tasks;
  ASSERT_TRUE(scheduler.Tasks(tasks));
  const ScheduledTask* left = FindTask(tasks, task);
  ASSERT_TRUE(left);
  // The first program keeps its path and its arguments, so the removal did not rewrite the
  // remaining actions.
  ASSERT_EQ(left->programs.size(), 1u);
  EXPECT_EQ(left->programs[0].path, "c:\\kept.exe");
  EXPECT_EQ(left->programs[0].arguments, "/k");
}

TEST_F(TaskSchedulerTest, MissingTasksAndFoldersAreFailuresForEveryOperation) {
  ASSERT_TRUE(Register(folder_ + L"\\There", {{L"c:\\t.exe", L""}}));
  const std::string folder = Narrow(folder_);
  // Covers a missing task, a name with a question mark that no real task fits, a missing folder at
  // two depths, an empty path, the bare root and a folder given as a task. Each must fail without
  // falling back to something nearby.
  const std::string paths[] = {
      folder + "\\Missing", folder + "\\Missing?x", folder + "\\NoFolder\\There", "\\KelvaneNoSuchFolder\\There",
      "", "\\", folder,  // a folder is no task
  };
  Win32TaskScheduler scheduler;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(scheduler.SetEnabled(path, false));
    EXPECT_FALSE(scheduler.Delete(path));
    EXPECT_FALSE(scheduler.RemoveProgram(path, 0, TaskProgram{"c:\\t.exe", ""}));
  }
  // The one real task shares its name with the last part of two of the paths, so a lookup that
  // ignored the folder would have deleted it.
  EXPECT_TRUE(direct_.Exists(folder_ + L"\\There"));
}

TEST_F(TaskSchedulerTest, LossyNamesReachTheRealFolderAndTask) {
  const std::wstring lossyFolder = MakeFolder(folder_ + L"\\Sub" + kZhe);
  const std::wstring inLossyFolder = lossyFolder + L"\\Plain";
  ASSERT_TRUE(Register(inLossyFolder, {{L"c:\\p.exe", L""}}));
  Win32TaskScheduler scheduler;
  // The caller knows only the narrowed name, in which the Cyrillic letter has become a question
  // mark. This part runs without a skip, so a lossy folder must be found even where tasks cannot
  // be listed.
  EXPECT_TRUE(scheduler.Delete(Narrow(folder_) + "\\Sub?\\Plain"));
  EXPECT_FALSE(direct_.Exists(inLossyFolder));

  // A lossy task name is found among its folder's tasks, which needs the listing.
  const std::wstring lossyTask = folder_ + L"\\Task" + kZhe;
  ASSERT_TRUE(Register(lossyTask, {{L"c:\\q.exe", L""}}));
  const std::string missing = direct_.MissingListingCall(folder_, lossyTask);
  // True when the text begins with that name. Only the lack of a listing matters here; a machine
  // that merely cannot read actions goes on, since finding a name does not need them.
  if (missing.rfind("IRegisteredTaskCollection", 0) == 0) {
    EXPECT_FALSE(scheduler.Delete(Narrow(folder_) + "\\Task?"));
    GTEST_SKIP() << missing;
  }
  EXPECT_TRUE(scheduler.Delete(Narrow(folder_) + "\\Task?"));
  EXPECT_FALSE(direct_.Exists(lossyTask));
}

TEST_F(TaskSchedulerTest, WorksOnThreadsWithAndWithoutComAndLeavesTheirComAsItWas) {
  const std::wstring first = folder_ + L"\\OnPlainThread";
  const std::wstring second = folder_ + L"\\OnMtaThread";
  ASSERT_TRUE(Register(first, {{L"c:\\1.exe", L""}}));
  ASSERT_TRUE(Register(second, {{L"c:\\2.exe", L""}}));

  Win32TaskScheduler scheduler;
  bool deleted = false;
  HRESULT afterwards = E_FAIL;
  // This thread never enters COM itself, so the wrapper must do it for the length of the call. The
  // thread is joined before its results are read, which makes the shared locals usable without a
  // lock.
  std::thread([&] {
    deleted = scheduler.Delete(Narrow(first));
    // The call's own COM is gone: this thread may still pick any apartment.
    afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(afterwards)) CoUninitialize();
  }).join();
  EXPECT_TRUE(deleted);
  // S_OK means that this was the first initialisation on the thread. COM left open by the wrapper
  // would give S_FALSE, or RPC_E_CHANGED_MODE if it had picked the other apartment type.
  EXPECT_EQ(afterwards, S_OK);

  // Cleared so that the first thread's success cannot hide an early return in the second.
  deleted = false;
  std::thread([&] {
    // Here the thread is already in the multithreaded apartment, and the wrapper has to work
    // within it rather than insist on one of its own.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    deleted = scheduler.Delete(Narrow(second));
    std::vector<ScheduledTask> tasks;
    scheduler.Tasks(tasks);  // must return, listing or not
    CoUninitialize();
  }).join();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(direct_.Exists(first));
  EXPECT_FALSE(direct_.Exists(second));
}

// ---- the actions of a definition, from an action list of the test's own ----
//
// Wine's scheduler makes no COM handler action and counts no actions, so the
// reading of a definition's actions is shown on objects of the test's own.

// COM interfaces have no virtual destructor; Release deletes the object itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Interface>
class TestObject : public Interface {
 public:
  // Answers the two base interfaces here and leaves the rest to the derived class. The output is
  // cleared before the check, so a refused caller gets null, and a granted pointer carries its own
  // reference, which the caller must release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && !Answers(iid)) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, because after the deletion the member no longer exists.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // The four IDispatch methods exist only because the scheduler's interfaces derive from it; a
  // caller that tried late binding would get a plain failure.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  // Protected, so these objects cannot live on the stack or be deleted from outside, and virtual,
  // so that Release destroys the derived object with its strings.
  virtual ~TestObject() = default;
  virtual bool Answers(REFIID iid) const = 0;

 private:
  // A new object already counts its creator's reference. Whoever calls new must hand that one to
  // an owner without adding another.
  ULONG references_ = 1;
};

// The caller owns the string and has to free it. Empty text gives an empty string and success;
// only a failed allocation gives null.
HRESULT Text(const std::wstring& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// An action of a given type that is no program and no handler (e-mail, message).
class TestAction final : public TestObject<IAction> {
 public:
  explicit TestAction(TASK_ACTION_TYPE type) : type_(type) {}
  HRESULT STDMETHODCALLTYPE get_Id(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Id(BSTR) override { return E_NOTIMPL; }
  // The comma stores the type first and then yields S_OK as the result of the function.
  HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* type) override { return *type = type_, S_OK; }

 private:
  // Asking this object for a program or handler interface ends in E_NOINTERFACE, as with a real
  // action of another kind.
  bool Answers(REFIID iid) const override { return iid == __uuidof(IAction); }
  TASK_ACTION_TYPE type_;
};

class TestExecAction final : public TestObject<IExecAction> {
 public:
  TestExecAction(std::wstring path, std::wstring arguments) : path_(std::move(path)), arguments_(std::move(arguments)) {}
  HRESULT STDMETHODCALLTYPE get_Id(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Id(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* type) override { return *type = TASK_ACTION_EXEC, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override { return Text(path_, path); }
  HRESULT STDMETHODCALLTYPE put_Path(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Arguments(BSTR* arguments) override { return Text(arguments_, arguments); }
  HRESULT STDMETHODCALLTYPE put_Arguments(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WorkingDirectory(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_WorkingDirectory(BSTR) override { return E_NOTIMPL; }

 private:
  // The object is handed out as a plain action and must grant the more specific interface on
  // request, which is how a reader gets at the path and arguments.
  bool Answers(REFIID iid) const override { return iid == __uuidof(IAction) || iid == __uuidof(IExecAction); }
  std::wstring path_, arguments_;
};

class TestComHandlerAction final : public TestObject<IComHandlerAction> {
 public:
  // An empty class id: one that cannot be read.
  TestComHandlerAction(std::wstring classId, std::wstring data) : classId_(std::move(classId)), data_(std::move(data)) {}
  HRESULT STDMETHODCALLTYPE get_Id(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Id(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* type) override {
    return *type = TASK_ACTION_COM_HANDLER, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ClassId(BSTR* classId) override {
    // On failure the output is not written, so the reader must go by the result code and not by
    // the pointer.
    return classId_.empty() ? E_FAIL : Text(classId_, classId);
  }
  HRESULT STDMETHODCALLTYPE put_ClassId(BSTR) override { return E_NOTIMPL; }
  // Empty data still succeeds, unlike an empty class id: a handler without data is valid, one
  // without an id is not.
  HRESULT STDMETHODCALLTYPE get_Data(BSTR* data) override { return Text(data_, data); }
  HRESULT STDMETHODCALLTYPE put_Data(BSTR) override { return E_NOTIMPL; }

 private:
  bool Answers(REFIID iid) const override { return iid == __uuidof(IAction) || iid == __uuidof(IComHandlerAction); }
  std::wstring classId_, data_;
};

// The 1-based list the scheduler hands out; an empty slot fails get_Item.
class TestActionCollection final : public TestObject<IActionCollection> {
 public:
  explicit TestActionCollection(std::vector<ComPtr<IAction>> actions) : actions_(std::move(actions)) {}
  HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
    return *count = static_cast<LONG>(actions_.size()), S_OK;
  }
  // Hands out a reference of the caller's own, while the list keeps its own. With the eight
  // actions of the test below, 1 to 8 are in range; 0 and 9 fail, and so does 5, the empty slot,
  // each with a null output.
  HRESULT STDMETHODCALLTYPE get_Item(LONG index, IAction** action) override {
    *action = nullptr;
    if (index < 1 || index > static_cast<LONG>(actions_.size()) || !actions_[index - 1]) return E_INVALIDARG;
    *action = actions_[index - 1].Get();
    (*action)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_XmlText(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_XmlText(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Create(TASK_ACTION_TYPE, IAction**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Remove(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Context(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Context(BSTR) override { return E_NOTIMPL; }

 private:
  bool Answers(REFIID iid) const override { return iid == __uuidof(IActionCollection); }
  // The list holds a reference to each action, so they live as long as the list does, whatever
  // becomes of the pointers used to build it.
  std::vector<ComPtr<IAction>> actions_;
};
#pragma GCC diagnostic pop

// An action object of the test's own, owned by the pointer.
template <typename T, typename... Args>
ComPtr<IAction> MakeAction(Args&&... args) {
  // The raw pointer is stored straight into the smart pointer, which takes over the initial
  // reference. Adding one here would leave the object undeleted at the end.
  ComPtr<IAction> action;
  *action.Put() = new T(std::forward<Args>(args)...);
  return action;
}

// Of the eight actions, numbers 2 and 8 are the readable programs, and 1 and 7 the readable
// handlers. The unreadable handler, the empty slot and the two other kinds lie between them, so a
// reader that stopped at the first failure would miss the later ones.
TEST(TaskActions, ProgramsAndComHandlersAreReadEachInOrderAndTheRestLeftOut) {
  std::vector<ComPtr<IAction>> actions;
  actions.push_back(MakeAction<TestComHandlerAction>(L"{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}", L"<Data>1</Data>"));
  actions.push_back(MakeAction<TestExecAction>(L"C:\\Program Files\\V\\a.exe", L"-x \"q\""));
  actions.push_back(MakeAction<TestAction>(TASK_ACTION_SEND_EMAIL));
  actions.push_back(MakeAction<TestComHandlerAction>(L"", L"a class id that cannot be read"));
  actions.push_back(ComPtr<IAction>());  // an item that cannot be had
  actions.push_back(MakeAction<TestAction>(TASK_ACTION_SHOW_MESSAGE));
  actions.push_back(MakeAction<TestComHandlerAction>(L"{11111111-2222-3333-4444-555555555555}", L""));
  actions.push_back(MakeAction<TestExecAction>(L"%SystemRoot%\\b.exe", L""));
  ComPtr<IActionCollection> list;
  *list.Put() = new TestActionCollection(std::move(actions));

  // Begins with a leftover program, to show that the read replaces the list instead of adding to
  // it.
  ScheduledTask task{"\\T", true, {{"stale.exe", ""}}};
  ReadTaskActions(list.Get(), task);
  ASSERT_EQ(task.programs.size(), 2u) << "programs only, the stale one replaced";
  EXPECT_EQ(task.programs[0].path, "C:\\Program Files\\V\\a.exe");
  EXPECT_EQ(task.programs[0].arguments, "-x \"q\"");
  EXPECT_EQ(task.programs[1].path, "%SystemRoot%\\b.exe");
  ASSERT_EQ(task.comHandlers.size(), 2u);
  // The id comes through unchanged, since here, unlike with the real scheduler, the test decides
  // its case.
  EXPECT_EQ(task.comHandlers[0].classId, "{0F87369F-A4E5-4CFC-BD3E-73E6154572DD}");
  EXPECT_EQ(task.comHandlers[0].data, "<Data>1</Data>");
  EXPECT_EQ(task.comHandlers[1].classId, "{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(task.comHandlers[1].data, "");
  // Only the two action lists are filled; the path set by the caller must survive the read.
  EXPECT_EQ(task.path, "\\T");
}

}  // namespace
}  // namespace kv::win
