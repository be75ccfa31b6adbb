// Font discovery keeps its caches for the life of the process; the leak checker is told so here,
// because the test environment cannot pass it a suppression file.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
