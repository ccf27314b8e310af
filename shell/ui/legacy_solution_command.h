#pragma once

// The command that reads the solution file of an older data file: the user
// picks a file named like the data file with an extension beginning with
// "R", its sessions are read into the model and a solution frame shows them.

namespace zw {

class TMainForm;

// Closes the solution frames, asks for the solution file and reads it. True
// when a solution was read (and a solution frame opened).
bool OpenLegacySolution(TMainForm& main);

// Gives the main window's "MAbrirSolClick" its handler.
void ConnectLegacySolutionCommand(TMainForm& main);

} // namespace zw
