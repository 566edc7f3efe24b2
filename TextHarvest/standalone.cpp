// The picture recognition page on its own: no main window, the empty token,
// no entry (every show warns that there is no service token, a start fails
// at the host call). "--quit-after MS" ends it.
#include "OcrParameter.h"
#include "formkit.h"

int main(int argc, char** argv) { return formkit::runViewer<TextHarvest::OcrParameter>(argc, argv); }
