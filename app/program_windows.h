#pragma once

// The windows of the whole program, as main() hangs them on the main window:
// the makers of the frames and dialogs that the other libraries build,
// registered before the main window is made, and the commands those
// libraries install on the made window. main(), the screens program and the
// tests of the whole program share them, so that what they drive is what a
// user gets.
//
//   zw::RegisterProgramWindows();
//   zw::Program program(startFolder);
//   zw::TMainForm form(program);
//   zw::InstallProgramCommands(form);
//   form.CreateHiddenDataFrame();

namespace zw {

class TMainForm;

// Registers the makers of every window of the program (frames, dialogs, the
// generation and session windows); before the main window is made.
void RegisterProgramWindows();

// Installs on `main` what lives once per main window: the solution editor
// with its windows, the print command with its reports and the import,
// export and merge commands.
void InstallProgramCommands(TMainForm& main);

} // namespace zw
