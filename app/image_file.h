// The picture file: exactly 38400 bytes, the image of ImageBuffer, no header.
#pragma once
#include "platform/types.h"

// Writes ImageBuffer to the named file, replacing any file of that name. Returns 0 when the
// whole picture was written, else the DOS error number (left taken, not pending).
uint16_t SaveImage(const ShortString& name);
// Shows the named picture in graphics mode while it is read; after a complete read it becomes
// ImageBuffer, stays on screen until a key, and the display goes back to text. Returns 0 then.
// On a failure it returns the DOS error number at once, in graphics mode, ImageBuffer untouched.
uint16_t LoadImage(const ShortString& name);
