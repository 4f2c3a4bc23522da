// Terminal mode: the PC as a plain terminal to the device on the serial line.
#pragma once

// Device bytes shown, keys sent unechoed, F1 runs a reception; returns after Escape.
void TerminalLoop();
