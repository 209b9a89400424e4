#include "win32/task_scheduler.h"

#include <windows.h>
#include <taskschd.h>

#include <string>
#include <vector>

#include "core/paths.h"
#include "win32/com_handler_action.h"
#include "win32/handles.h"
#include "win32/real_names.h"
#include "win32/strconv.h"

namespace kv::win {
namespace {

std::wstring_view View(const UniqueBstr& text) {
  return text ? std::wstring_view(text.Get(), SysStringLen(text.Get())) : std::wstring_view();
}

bool Connect(ComPtr<ITaskService>& service) {
  ComPtr<ITaskService> made;
  if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                              made.PutVoid())) ||
      !made)
    return false;
  // No arguments: this machine, as the current user.
  const UniqueVariant none;
  if (FAILED(made->Connect(none.Get(), none.Get(), none.Get(), none.Get()))) return false;
  service = std::move(made);
  return true;
}

// A folder by its full path ("\" is the root).
bool GetFolder(ITaskService* service, std::wstring_view path, ComPtr<ITaskFolder>& folder) {
  const UniqueBstr name = MakeBstr(path);
  ComPtr<ITaskFolder> got;
  if (!name || FAILED(service->GetFolder(name.Get(), got.Put())) || !got) return false;
  folder = std::move(got);
  return true;
}

// Every item of a collection by get_Count and the 1-based get_Item.
template <typename Item, typename Collection>
bool CollectItems(Collection* collection, std::vector<ComPtr<Item>>& items) {
  LONG count = 0;
  if (FAILED(collection->get_Count(&count)) || count < 0) return false;
  std::vector<ComPtr<Item>> got;
  got.reserve(static_cast<size_t>(count));
  for (LONG index = 1; index <= count; ++index) {
    ComPtr<Item> item;
    if (FAILED(collection->get_Item(UniqueVariant(index).Get(), item.Put())) || !item) return false;
    got.push_back(std::move(item));
  }
  items = std::move(got);
  return true;
}

// One program action: its place among all actions (1-based) and what it runs.
struct ExecAction {
  LONG position = 0;
  TaskProgram program;
};

// The actions of a definition's action list that are listed, each kind in
// order: programs (RemoveProgram's numbers) and COM handlers. Actions that
// cannot be read are left out.
struct ActionList {
  std::vector<ExecAction> programs;
  std::vector<TaskComHandler> comHandlers;
};

ActionList ReadActionList(IActionCollection* actions) {
  ActionList found;
  LONG count = 0;
  if (FAILED(actions->get_Count(&count))) return found;
  for (LONG index = 1; index <= count; ++index) {
    ComPtr<IAction> action;
    TASK_ACTION_TYPE type = TASK_ACTION_EXEC;
    if (FAILED(actions->get_Item(index, action.Put())) || !action || FAILED(action->get_Type(&type))) continue;
    if (type == TASK_ACTION_EXEC) {
      ComPtr<IExecAction> exec;
      UniqueBstr path;
      if (FAILED(action.As(exec)) || !exec || FAILED(exec->get_Path(path.Put()))) continue;
      UniqueBstr arguments;
      if (FAILED(exec->get_Arguments(arguments.Put()))) arguments.Release();  // nothing of ours in it
      found.programs.push_back(ExecAction{index, TaskProgram{Narrow(View(path)), Narrow(View(arguments))}});
    } else if (type == TASK_ACTION_COM_HANDLER) {
      ComPtr<IComHandlerAction> handler;
      UniqueBstr classId;
      if (FAILED(action.As(handler)) || !handler || FAILED(handler->get_ClassId(classId.Put()))) continue;
      UniqueBstr data;
      if (FAILED(handler->get_Data(data.Put()))) data.Release();
      found.comHandlers.push_back(TaskComHandler{Narrow(View(classId)), Narrow(View(data))});
    }
  }
  return found;
}

// A task with its listed actions; none when its definition cannot be read.
ScheduledTask TaskOf(IRegisteredTask* registered, std::string path, bool enabled) {
  ScheduledTask task{std::move(path), enabled, {}};
  ComPtr<ITaskDefinition> definition;
  ComPtr<IActionCollection> actions;
  if (FAILED(registered->get_Definition(definition.Put())) || !definition ||
      FAILED(definition->get_Actions(actions.Put())) || !actions)
    return task;
  ReadTaskActions(actions.Get(), task);
  return task;
}

// The folder's tasks, hidden ones included, then each subfolder's, depth first.
bool ListFolder(ITaskFolder* folder, std::vector<ScheduledTask>& tasks) {
  ComPtr<IRegisteredTaskCollection> registered;
  std::vector<ComPtr<IRegisteredTask>> items;
  if (FAILED(folder->GetTasks(TASK_ENUM_HIDDEN, registered.Put())) || !registered ||
      !CollectItems(registered.Get(), items))
    return false;
  for (const ComPtr<IRegisteredTask>& task : items) {
    UniqueBstr path;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(task->get_Path(path.Put())) || FAILED(task->get_Enabled(&enabled))) return false;
    tasks.push_back(TaskOf(task.Get(), Narrow(View(path)), enabled != VARIANT_FALSE));
  }
  ComPtr<ITaskFolderCollection> subfolders;
  std::vector<ComPtr<ITaskFolder>> children;
  if (FAILED(folder->GetFolders(0, subfolders.Put())) || !subfolders || !CollectItems(subfolders.Get(), children))
    return false;
  for (const ComPtr<ITaskFolder>& child : children) {
    if (!ListFolder(child.Get(), tasks)) return false;
  }
  return true;
}


// The first item of the collection whose name, in ANSI, is `ansi`.
template <typename Item, typename Collection>
bool FindByAnsiName(Collection* collection, std::string_view ansi, ComPtr<Item>& found) {
  std::vector<ComPtr<Item>> items;
  if (!CollectItems(collection, items)) return false;
  for (ComPtr<Item>& item : items) {
    UniqueBstr name;
    if (SUCCEEDED(item->get_Name(name.Put())) && HasAnsiForm(View(name), ansi)) {
      found = std::move(item);
      return true;
    }
  }
  return false;
}

// A registered task, the folder that holds it and its real name.
struct LocatedTask {
  ComPtr<ITaskFolder> folder;
  ComPtr<IRegisteredTask> task;
  UniqueBstr name;
};

// The task the core calls `path`. Each part is taken as spelled when that
// exists; a part holding '?' that does not becomes the first subfolder or
// task of its folder whose ANSI form it is.
bool Locate(ITaskService* service, std::string_view path, LocatedTask& located) {
  const std::vector<std::string_view> parts = KeyPathParts(path);
  if (parts.empty()) return false;
  std::wstring folderPath = L"\\";
  ComPtr<ITaskFolder> folder;
  if (!GetFolder(service, folderPath, folder)) return false;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::wstring childPath = folderPath;
    if (childPath.size() > 1) childPath.push_back(L'\\');
    childPath.append(Widen(parts[i]));
    ComPtr<ITaskFolder> child;
    if (!GetFolder(service, childPath, child)) {
      ComPtr<ITaskFolderCollection> subfolders;
      UniqueBstr realPath;
      if (parts[i].find('?') == std::string_view::npos || FAILED(folder->GetFolders(0, subfolders.Put())) ||
          !subfolders || !FindByAnsiName(subfolders.Get(), parts[i], child) || FAILED(child->get_Path(realPath.Put())))
        return false;
      childPath.assign(View(realPath));
    }
    folder = std::move(child);
    folderPath = std::move(childPath);
  }
  const std::string_view name = parts.back();
  UniqueBstr realName = MakeBstr(Widen(name));
  ComPtr<IRegisteredTask> task;
  if (!realName) return false;
  if (FAILED(folder->GetTask(realName.Get(), task.Put())) || !task) {
    ComPtr<IRegisteredTaskCollection> registered;
    if (name.find('?') == std::string_view::npos || FAILED(folder->GetTasks(TASK_ENUM_HIDDEN, registered.Put())) ||
        !registered || !FindByAnsiName(registered.Get(), name, task) || FAILED(task->get_Name(realName.Put())))
      return false;
  }
  located.folder = std::move(folder);
  located.task = std::move(task);
  located.name = std::move(realName);
  return true;
}

}  // namespace

void ReadTaskActions(IActionCollection* actions, ScheduledTask& task) {
  ActionList found = ReadActionList(actions);
  task.programs.clear();
  for (ExecAction& action : found.programs) task.programs.push_back(std::move(action.program));
  task.comHandlers = std::move(found.comHandlers);
}

bool Win32TaskScheduler::Tasks(std::vector<ScheduledTask>& tasks) {
  ComScope com;
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> root;
  if (!Connect(service) || !GetFolder(service.Get(), L"\\", root)) return false;
  std::vector<ScheduledTask> found;
  if (!ListFolder(root.Get(), found)) return false;
  tasks = std::move(found);
  return true;
}

bool Win32TaskScheduler::SetEnabled(std::string_view path, bool enabled) {
  ComScope com;
  ComPtr<ITaskService> service;
  LocatedTask located;
  if (!Connect(service) || !Locate(service.Get(), path, located)) return false;
  // The registered task's own switch: registering its definition again would
  // need the task's credentials.
  if (FAILED(located.task->put_Enabled(enabled ? VARIANT_TRUE : VARIANT_FALSE))) return false;
  ComPtr<IRegisteredTask> stored;
  VARIANT_BOOL now = VARIANT_FALSE;
  if (FAILED(located.folder->GetTask(located.name.Get(), stored.Put())) || !stored ||
      FAILED(stored->get_Enabled(&now)))
    return false;
  return (now != VARIANT_FALSE) == enabled;
}

bool Win32TaskScheduler::Delete(std::string_view path) {
  ComScope com;
  ComPtr<ITaskService> service;
  LocatedTask located;
  if (!Connect(service) || !Locate(service.Get(), path, located)) return false;
  located.task.Reset();
  return SUCCEEDED(located.folder->DeleteTask(located.name.Get(), 0));
}

bool Win32TaskScheduler::RemoveProgram(std::string_view path, size_t index, const TaskProgram& expected) {
  ComScope com;
  ComPtr<ITaskService> service;
  LocatedTask located;
  if (!Connect(service) || !Locate(service.Get(), path, located)) return false;
  ComPtr<ITaskDefinition> definition;
  ComPtr<IActionCollection> actions;
  if (FAILED(located.task->get_Definition(definition.Put())) || !definition ||
      FAILED(definition->get_Actions(actions.Put())) || !actions)
    return false;
  const std::vector<ExecAction> programs = ReadActionList(actions.Get()).programs;
  if (index >= programs.size() || programs[index].program.path != expected.path ||
      programs[index].program.arguments != expected.arguments)
    return false;
  ComPtr<IPrincipal> principal;
  TASK_LOGON_TYPE logon = TASK_LOGON_NONE;
  if (FAILED(definition->get_Principal(principal.Put())) || !principal || FAILED(principal->get_LogonType(&logon)) ||
      FAILED(actions->Remove(UniqueVariant(programs[index].position).Get())))
    return false;
  // Registered again as it was, without credentials: the scheduler keeps the
  // task's account, and refuses a task that needs its password.
  const UniqueVariant none;
  ComPtr<IRegisteredTask> registered;
  return SUCCEEDED(located.folder->RegisterTaskDefinition(located.name.Get(), definition.Get(), TASK_UPDATE,
                                                          none.Get(), none.Get(), logon, none.Get(),
                                                          registered.Put()));
}

}  // namespace kv::win
