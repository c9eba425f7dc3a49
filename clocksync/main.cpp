// Tockwise: keeps the PC clock on UTC from a GPS receiver.
#include "clocksync/driver.h"

int main(int argc, char** argv) {
  return RunTockwise(argc, argv);
}
