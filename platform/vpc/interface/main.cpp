// The host programs' entry: the virtual PC on the program clock with its serial cables, the
// user's terminal as monitor and keyboard, then the program body.
#include <clocale>
#include <cstdlib>

#include "platform/common/text_screen.h"
#include "platform/vpc/cabling/cabling.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/printer/print_destination.h"
#include "platform/vpc/settings.h"
#include "platform/vpc/interface/command_line.h"
#include "platform/vpc/interface/file_names.h"
#include "platform/vpc/interface/host_options.h"
#include "platform/vpc/interface/signals.h"
#include "platform/vpc/terminal/keyboard.h"
#include "platform/vpc/terminal/notices.h"
#include "platform/vpc/terminal/terminal_session.h"
#include "platform/program.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
    // NIMBO_PROGRAM and NIMBO_VERSION come from the build (programs/CMakeLists.txt).
    if (vpc::AnswerHostOption(argc, argv, NIMBO_PROGRAM, NIMBO_VERSION)) return 0;
    std::setlocale(LC_ALL, "");
    vpc::SetCommandLine(argc, argv);
    // The one place that reads the environment.
    const vpc::HostSettings settings = vpc::ReadHostSettings([](const char* name) { return std::getenv(name); });
    vpc::MachineOptions options;
    options.manualClock = false;
    vpc::Machine machine(options);
    vpc::MachineScope scope(machine);
    vpc::PlugSerialCables(machine, settings, vpc::SetNotice);
    vpc::PlugPrinter(settings, vpc::SignalPending);
    vpc::UseHomeFolder(settings.homeFolder);
    vpc::InstallSignalHandling(machine);
    vpc::OpenTerminal(machine, settings, [] { return CurrentWindow.top == 0; });
    // ncurses reports a new size as a key.
    vpc::WakeOnResize([] {
        if (vpc::Keyboard* keyboard = vpc::CurrentKeyboard()) keyboard->Woken();
    });
    Main();
    TerminateProgram(0);
}
