// Program start: the application takes the command line and the title, creates the main
// form and runs the message loop until the form closes.
#include "game/uMain.h"
#include "platform/host/App.h"

int main(int argc, char** argv) {
  platform::Application.Initialize(argc, argv);
  platform::Application.Title = "Wispvire";
  platform::Application.CreateForm(wv::DuckForm);
  return platform::Application.Run();
}
