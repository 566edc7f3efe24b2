// Shows the bare separator cutting layout in a window of its own.
#include "DividerHuntForm.h"
#include "formkit.h"

int main(int argc, char** argv) {
  return formkit::runViewer<DividerHuntForm::OcrParameter>(argc, argv);
}
