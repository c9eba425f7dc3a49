// Stands in for sc.exe of a German Windows in system tests of the install
// scripts: copied as sc.exe into the folder a script runs from (cmd looks
// there before the system folder), it passes its arguments to the system's
// sc.exe and prints that one's output with the labels translated as German
// Windows prints them ("STATUS" for "STATE"). The state's code word after
// its number (RUNNING, STOPPED) stays, as on every Windows. A service that
// does not exist ends it with 1060 and German Windows' message, as Windows'
// sc does (Wine's ends with 1). Each call's arguments and exit code are
// added to german-sc.log beside it ("query SvcTockwise => 1060"), so that a
// test sees what the stand-in was asked and answered.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Label {
  const char* english;
  const char* german;
};

constexpr Label kLabels[] = {
    {"TYPE", "TYP"},
    {"STATE", "STATUS"},
    {"WIN32_EXIT_CODE", "WIN32_EXITCODE"},
    {"SERVICE_EXIT_CODE", "DIENST_EXITCODE"},
    {"WAIT_HINT", "WARTE_HINWEIS"},
};

// The command line after the program's own name.
const char* arguments() {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    line = std::strchr(line + 1, '"');
    line = line == nullptr ? "" : line + 1;
  } else {
    while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

// "        STATE              : 4  RUNNING" with its first word translated,
// the colon kept in its column while the padding allows.
std::string translated(const std::string& line) {
  const std::string::size_type start = line.find_first_not_of(' ');
  if (start == std::string::npos) return line;
  std::string::size_type end = line.find_first_of(" :", start);
  if (end == std::string::npos) end = line.size();
  const std::string word = line.substr(start, end - start);
  for (const Label& label : kLabels) {
    if (word != label.english) continue;
    const std::string german = label.german;
    std::string rest = line.substr(end);
    std::string::size_type padding = rest.find_first_not_of(' ');
    if (padding == std::string::npos) padding = rest.size();
    if (german.size() < word.size()) {
      rest.insert(0, word.size() - german.size(), ' ');
    } else {
      const std::string::size_type spare = padding > 1 ? padding - 1 : 0;
      rest.erase(0, std::min(german.size() - word.size(), spare));
    }
    return line.substr(0, start) + german + rest;
  }
  return line;
}

bool service_missing(const char* name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
  const bool missing = service == nullptr && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return missing;
}

// Runs the system's sc.exe with these arguments, its output read through a
// pipe; its exit code, or 1 when it could not be started.
DWORD run_system_sc(const char* args, std::string& output) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string command = std::string("\"") + system + "\\sc.exe\" " + args;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(writeEnd);
  char buffer[4096];
  DWORD got = 0;
  while (started && ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  CloseHandle(readEnd);
  if (!started) return 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return exitCode;
}

void note_call(const char* args, unsigned long exitCode) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  char* slash = std::strrchr(path, '\\');
  if (slash == nullptr || slash + 1 - path + std::strlen("german-sc.log") >= MAX_PATH) return;
  std::strcpy(slash + 1, "german-sc.log");
  FILE* log = std::fopen(path, "a");
  if (log == nullptr) return;
  std::fprintf(log, "%s => %lu\n", args, exitCode);
  std::fclose(log);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && _stricmp(argv[1], "query") == 0 && service_missing(argv[2])) {
    std::printf("[SC] EnumQueryServicesStatus:OpenService FEHLER 1060:\n\n");
    std::printf("Der angegebene Dienst ist kein installierter Dienst.\n\n");
    note_call(arguments(), 1060);
    return 1060;
  }
  std::string output;
  const DWORD exitCode = run_system_sc(arguments(), output);
  std::string::size_type from = 0;
  while (from < output.size()) {
    std::string::size_type newline = output.find('\n', from);
    if (newline == std::string::npos) newline = output.size();
    std::string line = output.substr(from, newline - from);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    std::printf("%s%s", translated(line).c_str(), newline < output.size() ? "\n" : "");
    from = newline + 1;
  }
  note_call(arguments(), exitCode);
  return static_cast<int>(exitCode);
}
