// Printing the current picture through the BIOS print-screen service.
#pragma once

// Asks for the printer to be made ready (Escape cancels), prints ImageBuffer from the graphics
// screen and tells whether the page was printed.
void PrintImage();
