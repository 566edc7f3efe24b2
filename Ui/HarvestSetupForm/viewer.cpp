// Shows the bare picture recognition layout in a window of its own.
#include "HarvestSetupForm.h"
#include "formkit.h"

int main(int argc, char** argv) {
  return formkit::runViewer<HarvestSetupForm::OcrParameter>(argc, argv);
}
