// The results page on its own: no main window, no token, no entry (a start
// therefore stops at the token check). --quit-after MS ends it after MS
// milliseconds.
#include "ResultStash.h"
#include "formkit.h"

int main(int argc, char** argv) { return formkit::runViewer<ResultStash::ResultStash>(argc, argv); }
