// The heap's one piece of outside state: whether it has taken its memory yet. Cleared, the next
// heap call starts a whole new heap, as at program start (tests do so for every fresh machine).
#pragma once

extern bool HeapReady;
