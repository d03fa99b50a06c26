// A library beside the marking test module, found only through the module's folder.
extern "C" const char* CorvanTestDepWord() { return "dep"; }
