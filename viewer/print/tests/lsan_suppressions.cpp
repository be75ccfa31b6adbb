// Font discovery keeps its caches for the life of the process; the leak checker is told so here,
// because the test environment cannot pass it a suppression file. The stored LUT corrections are read
// once for the process and kept.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:loadCorrections\n"; }
