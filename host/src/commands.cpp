/*
 * Carries out the page's commands by name: dispatch looks the name up in the command table,
 * confirms that the listed arguments are present, then calls the matching method. Outcomes become
 * replies: a failure with its error text, a value, null for a file that does not exist, or nothing
 * for success without a result. Saving, loading and reporting the path resolve the data directory
 * anew on each call, so they share no cached path.
 */
#include "commands.h"

#include "checks.h"
#include "data_dir.h"
#include "device_id.h"
#include "files.h"

namespace qv::host {
namespace {

CommandReply fromStatus(const Status& status) {
  // A status that holds something holds an error text, so true here means failure.
  return status ? CommandReply::failure(*status) : CommandReply::nothing();
}

CommandReply readTextOrNull(const fs::path& path) {
  // A missing file is a normal answer, as before the first save, and gives null instead of an
  // error.
  if (!pathExists(path)) return CommandReply::null();
  auto text = readUtf8File(path);
  return text.ok() ? CommandReply::value(text.value()) : CommandReply::failure(text.error());
}

}  // namespace

const std::vector<CommandSpec>& commandTable() {
  // Built on first use and kept until the program ends, so the pointers findCommand returns into
  // it stay valid.
  static const std::vector<CommandSpec> table{
      {"save_db", {"data"}},        {"load_db", {}},
      {"get_machine_id", {}},       {"get_data_path", {}},
      {"open_folder", {"path"}},    {"read_file", {"path"}},
      {"write_file", {"path", "content"}}, {"open_url", {"url"}},
  };
  return table;
}

const CommandSpec* findCommand(std::string_view name) {
  for (const auto& spec : commandTable())
    if (spec.name == name) return &spec;
  return nullptr;
}

CommandReply HostCommands::saveDb(std::string_view data) {
  auto folder = resolveDataDirectory(platform_);
  if (!folder.ok()) return CommandReply::failure(folder.error());
  // Saving creates the folder; loading and reporting the path do not.
  if (auto failed = createDirectories(folder.value())) return CommandReply::failure(*failed);
  return fromStatus(writeFileAtomically(folder.value() / std::string(kDataFileName), data));
}

CommandReply HostCommands::loadDb() {
  auto folder = resolveDataDirectory(platform_);
  if (!folder.ok()) return CommandReply::failure(folder.error());
  return readTextOrNull(folder.value() / std::string(kDataFileName));
}

CommandReply HostCommands::getMachineId() {
  auto id = machineId(platform_);
  return id.ok() ? CommandReply::value(id.value()) : CommandReply::failure(id.error());
}

CommandReply HostCommands::getDataPath() {
  auto folder = resolveDataDirectory(platform_);
  if (!folder.ok()) return CommandReply::failure(folder.error());
  // A path may hold bytes that are not UTF-8. Replacing them keeps the reply valid text, though
  // such a reply no longer names the folder byte for byte.
  return CommandReply::value(toValidUtf8(folder.value().string()));
}

CommandReply HostCommands::openFolder(std::string_view pathText) {
  if (auto refused = checkPath(pathText)) return CommandReply::failure(*refused);
  const fs::path path(pathText);
  // Creation comes first because canonical fails on a path that does not exist. An existing file
  // skips it and is refused by the directory test below.
  if (!pathExists(path))
    if (auto failed = createDirectories(path)) return CommandReply::failure(*failed);
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return CommandReply::failure(ec.message());
  if (!fs::is_directory(canonical, ec)) return CommandReply::failure(std::string(kNotADirectory));
  return fromStatus(platform_.openFolder(canonical));
}

CommandReply HostCommands::readFile(std::string_view pathText) {
  if (auto refused = checkPath(pathText)) return CommandReply::failure(*refused);
  if (!hasJsonExtension(pathText)) return CommandReply::failure(std::string(kOnlyJsonReadable));
  return readTextOrNull(fs::path(pathText));
}

CommandReply HostCommands::writeFile(std::string_view pathText, std::string_view content) {
  return fromStatus(writeJsonFile(pathText, content));
}

CommandReply HostCommands::openUrl(std::string_view url) {
  if (auto refused = checkTelUrl(url)) return CommandReply::failure(*refused);
  return fromStatus(platform_.openUrl(std::string(url)));
}

CommandReply HostCommands::dispatch(std::string_view name, const CommandArgs& args) {
  const CommandSpec* spec = findCommand(name);
  if (!spec) return CommandReply::failure(unknownCommandError(name));
  for (auto required : spec->arguments)
    if (!args.contains(required)) return CommandReply::failure(argumentError(name, required));
  // The loop above has proved the listed keys present, so a key used below must also be listed for
  // its command in commandTable.
  auto arg = [&](std::string_view key) -> std::string_view { return args.find(key)->second; };
  if (name == "save_db") return saveDb(arg("data"));
  if (name == "load_db") return loadDb();
  if (name == "get_machine_id") return getMachineId();
  if (name == "get_data_path") return getDataPath();
  if (name == "open_folder") return openFolder(arg("path"));
  if (name == "read_file") return readFile(arg("path"));
  if (name == "write_file") return writeFile(arg("path"), arg("content"));
  if (name == "open_url") return openUrl(arg("url"));
  // Reached when a name is in the table but has no branch above.
  return CommandReply::failure(unknownCommandError(name));
}

std::string unknownCommandError(std::string_view name) {
  return "Unknown host command: " + std::string(name);
}

std::string argumentError(std::string_view command, std::string_view argument) {
  return "Host command " + std::string(command) + " needs the argument " + std::string(argument) +
         " as a text";
}

}  // namespace qv::host
