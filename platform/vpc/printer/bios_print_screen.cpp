// INT 05h on the host: the screen goes to the printer port as a page.
#include "platform/hardware.h"
#include "platform/vpc/machine/machine.h"
#include "platform/vpc/printer/print_destination.h"
#include "platform/vpc/printer/screen_page.h"

void BiosPrintScreen() {
    uint8_t& status = vpc::CurrentMachine().At(PrintScreenStatusByte().segment,
                                                PrintScreenStatusByte().offset);
    // A request while one is under way is ignored, as the BIOS does.
    if (status == PrintScreenBusy) return;
    status = PrintScreenBusy;
    vpc::BilevelImage page = vpc::CurrentScreenPage();
    status = vpc::DeliverPage(page) ? PrintScreenDone : PrintScreenError;
}
