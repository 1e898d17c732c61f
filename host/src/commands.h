// The eight host commands the page reaches through the command channel. Each checks its
// arguments in a fixed order; the first failing check gives the reply.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "result.h"

namespace qv::host {

using CommandArgs = std::map<std::string, std::string, std::less<>>;

struct CommandSpec {
  std::string_view name;
  std::vector<std::string_view> arguments;  // every one required, every one a text
};

// The command table; the channel checks requests against it before a command runs.
const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(std::string_view name);

// The channel's own refusals of malformed requests.
inline constexpr std::string_view kMalformedRequest =
    "Malformed host command request: expected a command name and an object of text arguments";
std::string unknownCommandError(std::string_view name);
std::string argumentError(std::string_view command, std::string_view argument);

class HostCommands {
 public:
  explicit HostCommands(Platform& platform) : platform_(platform) {}

  CommandReply saveDb(std::string_view data);
  CommandReply loadDb();
  CommandReply getMachineId();
  CommandReply getDataPath();
  CommandReply openFolder(std::string_view path);
  CommandReply readFile(std::string_view path);
  CommandReply writeFile(std::string_view path, std::string_view content);
  CommandReply openUrl(std::string_view url);

  // Runs a request that the channel has checked against commandTable().
  CommandReply dispatch(std::string_view name, const CommandArgs& args);

 private:
  Platform& platform_;
};

}  // namespace qv::host
