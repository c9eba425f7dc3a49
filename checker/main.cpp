// TockwiseCheck.exe: finds the GPS receiver, measures it, and prints the
// settings to use.
#include "checker/run_check.h"

int main(int argc, char** argv) {
  return RunCheck(argc, argv);
}
