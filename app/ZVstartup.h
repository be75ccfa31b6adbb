// What every program of the viewer does before its first window: the kernel and codec tables.
#pragma once

void ZVstartupRegistration();
// Starts the program again with the same arguments (argument vector, no shell).
void ZVrestartProgram(const char* self, int argc, char** argv);
