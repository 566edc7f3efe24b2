// The separator cutting page on its own: no main window, the empty token, no
// entry (a start then fails at the host call). "--quit-after MS" ends it.
#include "DividerHuntPic.h"
#include "formkit.h"

int main(int argc, char** argv) {
    return formkit::runViewer<DividerHunt::DividerHuntPic>(argc, argv);
}
