#include "core/entry_listing.h"

#include "core/crypto.h"
#include "core/kinds/kind_ops.h"
#include "core/scanner.h"
#include "core/text.h"

namespace kv {

namespace {

void AppendPart(std::string& text, std::string_view part) {
  text += std::to_string(part.size());
  text.push_back(':');
  text += part;
}

}  // namespace

std::string EntryId(const ListedEntry& entry) {
  const TAutostartEntry& r = entry.record;
  // Each part with its length in front, so no two sets of parts give one text.
  std::string text = "kvid1";
  AppendPart(text, std::to_string(r.Group));
  AppendPart(text, std::to_string(r.Kind));
  // A service keeps its start type there, to give back on reactivation: data, not its place.
  const KindOps& kind = KindOpsOf(r.Kind);
  AppendPart(text, kind.rootIsData ? std::string() : AsciiUpper(r.RootOrSection.View()));
  AppendPart(text, AsciiUpper(r.KeyPath.View()));
  AppendPart(text, AsciiUpper(r.ValueName.View()));
  // A file of its own (or an ini file) names its place; tasks and services are named by their path or name.
  AppendPart(text, kind.fileIsThePlace ? AsciiUpper(r.FileName.View()) : std::string());
  AppendPart(text, AsciiUpper(entry.userSid));
  // Each item of a list value is a place of its own (its text names it), so a
  // package added to a list that has others is a new id. Only list items get
  // this part: every other entry keeps the id it always had.
  if (kind.valueIsThePlace) AppendPart(text, AsciiUpper(r.Value.View()));
  return crypto::Sha256Hex(text).substr(0, 16);
}

std::string EntryProgramFile(const TAutostartEntry& record, std::string_view windowsDir, ISystem& system) {
  const ProgramIn program = KindOpsOf(record.Kind).program;
  if (program != ProgramIn::RegistryCommand && program != ProgramIn::IniCommand) return record.FileName.Str();
  if (record.Value.View().find_first_not_of(' ') == std::string_view::npos) return {};
  std::string file = ServiceProgramFile(record.Value.View(), windowsDir, system);
  // A placeholder ("%1" of an open command) or a variable the system does not know names no file.
  if (file.find('%') != std::string::npos) return {};
  return file;
}

}  // namespace kv
