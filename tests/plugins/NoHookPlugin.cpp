// A dispatch plug-in without the end-of-run hook: the run must still end
// normally.
extern "C" int zelmoria_test_plugin_without_hooks() { return 0; }
