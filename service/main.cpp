// SvcTockwise: the Tockwise service.
#include "service/service.h"

int main() {
  return RunServiceProgram();
}
