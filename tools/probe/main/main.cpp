/*
 * Starts the codecs, then returns the result of probe::run.
 */
#include <cstdio>

#include "IFcodecCallbacks.h"
#include "Probe.h"

int main(int argc, char** argv) {
  IFstartCodecs();
  return probe::run(argc, argv, stdout, stderr);
}
