// Stands in for a Windows tool that Wine lacks or that does nothing under
// Wine (timeout.exe, fltmc.exe, icacls.exe) in system tests of the install
// scripts: copied under the tool's name, it ends with the exit code given in
// the environment variable FAKE_TOOL_EXIT_<NAME> (NAME in capitals, e.g.
// FAKE_TOOL_EXIT_FLTMC=1), 0 when there is none. When FAKE_TOOL_LOG names a
// file, it appends its command line there, without the program's own name,
// one line a call, so that a test sees the arguments exactly as the script
// wrote them. It prints nothing.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// "C:\fakes\fltmc.exe" and "fltmc" both give "FLTMC".
std::string tool_name(const char* argv0) {
  std::string name = argv0;
  const std::string::size_type slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::string::size_type dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The command line after the program's name (quoted or not) and the blanks
// after it.
const char* arguments(const char* line) {
  if (*line == '"') {
    ++line;
    while (*line != '\0' && *line != '"') ++line;
    if (*line == '"') ++line;
  } else {
    while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

void log_call() {
  const char* path = std::getenv("FAKE_TOOL_LOG");
  if (path == nullptr || *path == '\0') return;
  std::FILE* log = std::fopen(path, "ab");
  if (log == nullptr) return;
  std::fprintf(log, "%s\n", arguments(GetCommandLineA()));
  std::fclose(log);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 0;
  log_call();
  const char* code = std::getenv(("FAKE_TOOL_EXIT_" + tool_name(argv[0])).c_str());
  return code != nullptr ? std::atoi(code) : 0;
}
