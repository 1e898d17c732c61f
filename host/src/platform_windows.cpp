// Windows: known folders, explorer, the shell's open action and the three console queries
// for the machine identity. Built only for Windows (the Linux build compiles it empty).
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <memory>

#include "checks.h"
#include "device_id.h"
#include "platform.h"

namespace qv::host {
namespace {

// The first call only measures and the second fills a string of that length. Both get the byte
// count, so no terminating NUL is counted or written; empty or failing input measures 0 and gives
// an empty string.
std::wstring wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), out.data(), n);
  return out;
}

// The default argument is evaluated at the call, before anything in the body can change the
// thread's last error. Call it straight after the function that failed.
std::string lastErrorText(DWORD code = GetLastError()) {
  return std::system_category().message(static_cast<int>(code));
}

Expected<fs::path> knownFolder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &folder);
  // HRESULT_CODE keeps the low 16 bits, the Win32 code where the result wraps one: 0x80070002
  // becomes 2.
  if (FAILED(result)) return Error{lastErrorText(HRESULT_CODE(result))};
  fs::path path(folder);
  // The shell allocated the string for the caller to free; the path has its own copy by now.
  CoTaskMemFree(folder);
  return path;
}

// Quotes one argument the way CommandLineToArgvW splits it back.
std::wstring quoteArgument(const std::wstring& arg) {
  // Backslashes are special only before a quote, so each run is counted first and written once its
  // follower is known. The argument a\"b has one slash before a quote, gets 2 * 1 + 1 = 3 slashes
  // and comes out as "a\\\"b".
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') ++i, ++slashes;
    if (i == arg.size()) { out.append(slashes * 2, L'\\'); break; }
    if (arg[i] == L'"') out.append(slashes * 2 + 1, L'\\');
    else out.append(slashes, L'\\');
    out += arg[i];
  }
  return out + L"\"";
}

// Runs a console program without a window (no shell); its standard output, or nothing if it
// cannot start or runs past the limit (then it is ended).
std::optional<std::string> runProgram(const std::vector<std::string>& argv,
                                      std::chrono::milliseconds limit) {
  // TRUE makes both pipe ends inheritable, which the child needs for its standard output.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return std::nullopt;
  // The read end stays with this process; the child inherits only the end it writes to.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::wstring commandLine;
  for (const auto& arg : argv) commandLine += (commandLine.empty() ? L"" : L" ") + quoteArgument(wide(arg));
  STARTUPINFOW startup{sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  // With no application name given, the program is taken from the first quoted argument.
  BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // The child has its own copy by now. Closing ours leaves no writer here to keep the pipe open,
  // and it is done whether or not the start succeeded.
  CloseHandle(writeEnd);
  if (!started) { CloseHandle(readEnd); return std::nullopt; }
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool finished = false;
  for (;;) {
    DWORD available = 0;
    // ReadFile would block on an empty pipe and the limit would go unchecked, so peek first.
    // Emptying the pipe on each round also keeps a talkative child from stalling on a full one.
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      output.append(buffer, got);
    }
    // Tested after the drain, so the round that sees the process end is followed by one more read
    // for its last output.
    if (finished) break;
    // The wait also paces the loop, at most 50 ms a round. A process found ended here counts as
    // finished even if the limit has just passed.
    finished = WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
    if (!finished && std::chrono::steady_clock::now() > deadline) {
      TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hProcess); CloseHandle(process.hThread); CloseHandle(readEnd);
      return std::nullopt;
    }
  }
  CloseHandle(process.hProcess); CloseHandle(process.hThread); CloseHandle(readEnd);
  return toValidUtf8(output);
}

// Pairs the program's name with a function that runs it. The arguments are captured by copy, as
// the function outlives this call; no program starts until it is called, and without output the
// parser is skipped.
IdentityQuery programQuery(std::vector<std::string> argv,
                           std::optional<std::string> (*parse)(std::string_view)) {
  return {argv.front(), [argv, parse] {
            auto output = runProgram(argv, kQueryTimeLimit);
            return output ? parse(*output) : std::nullopt;
          }};
}

class WindowsPlatform final : public Platform {
 public:
  Expected<fs::path> programPath() const override {
    // Windows paths reach at most 32767 characters, so this holds the longest one with its NUL; n
    // leaves the NUL out.
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), (DWORD)buffer.size());
    if (n == 0) return Error{lastErrorText()};
    buffer.resize(n);
    return fs::path(buffer);
  }
  Expected<fs::path> roamingAppDataDir() const override { return knownFolder(FOLDERID_RoamingAppData); }
  Expected<fs::path> documentsDir() const override { return knownFolder(FOLDERID_Documents); }

  Status openFolder(const fs::path& folder) override {
    std::wstring commandLine = L"explorer.exe " + quoteArgument(folder.wstring());
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
      return lastErrorText();
    // Nothing waits for explorer, so success means only that it started. Closing the handles does
    // not end it.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return std::nullopt;
  }

  Status openUrl(const std::string& url) override {
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number dressed as a handle; only values above 32 mean success.
    if (result <= 32) return lastErrorText();
    return std::nullopt;
  }

  std::vector<IdentityQuery> identityQueries() const override {
    // Each program is paired with the parser for its own output format, so change a command and
    // its parser together.
    return {
        programQuery({"wmic", "csproduct", "get", "UUID", "/value"}, parseWmicOutput),
        programQuery({"powershell", "-NoProfile", "-NonInteractive", "-Command",
                      "(Get-CimInstance Win32_ComputerSystemProduct).UUID"},
                     parseProductUuidText),
        programQuery({"reg", "query", "HKLM\\SOFTWARE\\Microsoft\\Cryptography", "/v", "MachineGuid"},
                     parseRegOutput),
    };
  }

  unsigned long processId() const override { return GetCurrentProcessId(); }
};

}  // namespace

std::unique_ptr<Platform> makeSystemPlatform() { return std::make_unique<WindowsPlatform>(); }

}  // namespace qv::host
#endif
