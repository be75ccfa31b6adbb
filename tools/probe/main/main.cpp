#include <cstdio>

#include "Probe.h"

int main(int argc, char** argv) { return probe::run(argc, argv, stdout, stderr); }
