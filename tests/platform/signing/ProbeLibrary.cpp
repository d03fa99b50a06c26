// A small shared library that the signature tests sign and then load.
extern "C" int corvan_probe_answer() { return 42; }
