// A library of the dialogs library's name without its export.
extern "C" __attribute__((visibility("default"))) int GetOtherPassword() { return 0; }
