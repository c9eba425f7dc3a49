// Writes the statistics page of a generated file, and the summary
// TockwiseCheck --report printed, into a real folder for Chromium to render:
// report_page_tool FOLDER -> FOLDER/Tockwise-stats.html, FOLDER/printed.txt.
// The logic runs on the simulated platform; only this tool touches real files.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "platform/sim/sim.h"
#include "tests/checker/stats/stats_generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: report_page_tool FOLDER\n");
    return 2;
  }
  sim::reset();
  sim::make_directory("C:\\Tockwise");
  // Three days of a setting every ten minutes: Tockwise stopped for half a
  // day, and the clock stepped by hand 4 s ahead on the last day.
  const test::Clock clock{-42, 6, 600, 432, 150, 72, 350, 4000};
  sim::write_whole_file("C:\\Tockwise\\Tockwise-stats.csv", test::Generate(clock));
  std::vector<char*> args{const_cast<char*>("TockwiseCheck.exe"), const_cast<char*>("--report"),
                          const_cast<char*>("C:\\Tockwise\\Tockwise-stats.csv")};
  const int code = RunCheck(static_cast<int>(args.size()), args.data());
  const std::string folder = argv[1];
  std::ofstream(folder + "/Tockwise-stats.html", std::ios::binary)
      << sim::read_whole_file("C:\\Tockwise\\Tockwise-stats.html");
  std::ofstream(folder + "/printed.txt", std::ios::binary) << sim::stdout_text();
  return code;
}
