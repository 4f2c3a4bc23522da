// The menu after a reception: save, load, print the picture, or back to the terminal.
#pragma once

// Called in text mode with the terminal's window. Returns after Done or Escape with the screen
// cleared, the window set to the whole screen and the cursor at row 1, column 1.
void ImageMenu();
// Asks for a name and saves ImageBuffer there; a failure is shown and the menu goes on.
void PromptSave();
// Asks for a name and loads that picture; a failure is shown and ImageBuffer is kept.
void PromptLoad();
// Drops every pending key code, then waits for one under "Press any key to continue...".
void PressAnyKey();
