// zelk-testframe --method: runs one device method of this transmitter by name, as the online
// control starts it, against the simulated transmitter; the pages are answered from a script file
// and each page (caption, text, controls) and each command sent is printed.
#pragma once

namespace testframe {

// The text of --method --help.
extern const char* const kMethodUsage;
// argv holds the options after --method NAME. 0 when the run ended, 1 on a failure, 2 for a wrong
// argument or script.
int RunMethodProgram(int argc, char** argv);

} // namespace testframe
