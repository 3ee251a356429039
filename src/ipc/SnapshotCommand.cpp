/*
 * Saves the running factory to a folder on request. The request handler checks the folder and the
 * factory, lets the writer try the four files, and turns the list of failures into a refusal text.
 * TakeSnapshot is the same path reduced to yes or no.
 */
#include "ipc/SnapshotCommand.h"

#include "factory/FactoryState.h"
#include "input/SnapshotFile.h"
#include "ipc/IpcChannel.h"
#include "ipc/RequestHandlers.h"
#include "platform/FilePath.h"

std::vector<std::string> WriteFactorySnapshot(const FactoryState& factory,
                                              const std::string& folder) {
  std::vector<std::string> unwritten;
  // The write itself runs as the argument of this call, so a failure only adds a path and the next
  // write still follows.
  auto note = [&](bool written, const char* name) {
    if (!written) unwritten.push_back(platform::joinPath(folder, name));
  };
  note(factory.SnapshotWip(folder), SnapshotFile::kSnapshotWip);
  note(factory.SnapshotDowns(folder), SnapshotFile::kDownUnschedule);
  note(factory.SnapshotScheduledDowns(folder), SnapshotFile::kDownSchedule);
  note(factory.SnapshotEquipment(folder), SnapshotFile::kSnapshotEq);
  return unwritten;
}

bool IpcChannel::TakeSnapshot(const std::vector<std::string>& parameters) {
  // The handler returns a refusal or nothing, so an empty optional means success and is inverted
  // here.
  return !take_snapshot_request(*this, parameters).has_value();
}

CommandRefusal take_snapshot_request(IpcChannel& channel, Params parameters) {
  // An empty folder would put the files wherever the simulator was started.
  if (parameters.empty() || parameters.front().empty()) {
    return std::string("take_snapshot: no folder given");
  }
  const FactoryState* factory = channel.GetFactoryState();
  // A factory object without model data is refused just like a missing one, before any file is
  // touched.
  if (factory == nullptr || factory->GetModelData() == nullptr) {
    return std::string("take_snapshot: there is no running factory to save");
  }
  // Only the first parameter is used. Files written before or after a failed one stay in the
  // folder even though the command is refused.
  const std::vector<std::string> unwritten = WriteFactorySnapshot(*factory, parameters.front());
  if (unwritten.empty()) return std::nullopt;
  std::string refusal = "take_snapshot: could not write";
  for (const std::string& path : unwritten) refusal += " " + path;
  return refusal;
}
