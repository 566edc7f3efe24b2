// The index table page alone, without a main window or host: it restores
// its fields and shows; a run stops at the token check.
// IndexSheetStandalone [--quit-after MS]
#include "OcrTable.h"

#include "formkit.h"

int main(int argc, char** argv) { return formkit::runViewer<IndexSheet::OcrTable>(argc, argv); }
