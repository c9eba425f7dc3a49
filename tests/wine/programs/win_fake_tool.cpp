// Stands in for a Windows tool that Wine lacks (timeout.exe, fltmc.exe) in
// system tests of the install scripts: copied under the tool's name, it ends
// with the exit code given in the environment variable FAKE_TOOL_EXIT_<NAME>
// (NAME in capitals, e.g. FAKE_TOOL_EXIT_FLTMC=1), 0 when there is none. It
// reads and prints nothing.
#include <cctype>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 0;
  const char* code = std::getenv(("FAKE_TOOL_EXIT_" + tool_name(argv[0])).c_str());
  return code != nullptr ? std::atoi(code) : 0;
}
