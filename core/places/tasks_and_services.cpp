// The Task Scheduler's tasks (group 12) and the automatic services (group 13).
#include <string>
#include <vector>

#include "core/groups.h"
#include "core/places/clsid.h"
#include "core/places/scan.h"
#include "core/platform.h"

namespace kv::places {

void ScanScheduledTasks(Scan& scan) {
  const std::vector<ScheduledTask>* tasks = scan.TaskList();
  if (!tasks) return;
  ClsidResolver classes(scan);
  TAutostartEntry& e = scan.Entry();
  for (const ScheduledTask& task : *tasks) {
    for (size_t i = 0; i < task.programs.size(); ++i) {
      const TaskProgram& program = task.programs[i];
      const std::string command = TaskCommand(program);
      const std::string file = scan.ProgramFile(program.path);
      e.Kind = kTask;
      e.FileName.Assign(file);
      e.KeyPath.Assign(task.path);
      e.ValueName.Assign(std::to_string(i + 1));  // which of the task's programs
      e.Value.Assign(command);
      e.Caption.Assign(task.path);
      e.Detail.Assign(command);
      e.Group = group::Tasks;
      e.Checksum = scan.ChecksumOnce(file);
      scan.Add(task.enabled);
    }
    // A COM handler runs its class's server inside the scheduler's host: that server is the file.
    for (size_t i = 0; i < task.comHandlers.size(); ++i) {
      const TaskComHandler& handler = task.comHandlers[i];
      const std::string command = TaskCommand(handler);
      ClassServer server;
      const bool resolved = LooksLikeClsid(handler.classId) &&
                            classes.Resolve(handler.classId, ClassView::Native, server) && !server.file.empty();
      e.Kind = kTask;
      e.FileName.Assign(resolved ? server.file : std::string());
      e.KeyPath.Assign(task.path);
      e.ValueName.Assign(TaskComHandlerName(i));
      e.Value.Assign(command);
      e.Caption.Assign(task.path);
      e.Detail.Assign(resolved ? handler.classId + " " + server.file : command);
      e.Group = group::Tasks;
      e.Checksum = resolved ? scan.ChecksumOnce(server.file) : 0;
      scan.Add(task.enabled);
    }
  }
}

void ScanServices(Scan& scan) {
  const std::vector<ServiceConfig>* services = scan.ServiceList();
  if (!services) return;
  TAutostartEntry& e = scan.Entry();
  for (const ServiceConfig& service : *services) {
    // Drivers have a group of their own. Wherever the program lies: setting
    // Windows' own aside is the signature filter's job.
    if (service.startType != service_start::Automatic || service.driver) continue;
    const std::string file = ServiceProgramFile(service.imagePath, scan.Paths().WindowsDir, scan.Machine().system);
    e.Kind = kService;
    e.FileName.Assign(file);
    // The start type to give back when the service is reactivated.
    e.RootOrSection.Assign(std::to_string(service.startType));
    e.ValueName.Assign(service.name);
    e.Value.Assign(service.imagePath);
    e.Caption.Assign(service.displayName);
    e.Detail.Assign(service.imagePath);
    e.Group = group::Services;
    scan.Add();
  }
}

}  // namespace kv::places
