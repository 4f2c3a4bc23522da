#include "app/receiver_state.h"

uint8_t PortNumber;
int16_t BaudRate;
FarPointer ImageBuffer;
