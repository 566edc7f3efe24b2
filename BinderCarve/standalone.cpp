// The volume splitting page alone, without a main window and with the empty
// token: BinderCarveStandalone [--quit-after MS]
#include "SplitPdf.h"

#include "formkit.h"

int main(int argc, char** argv) { return formkit::runViewer<BinderCarve::SplitPdf>(argc, argv); }
