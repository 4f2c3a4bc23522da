#include "platform/runtime.h"

uint16_t PendingIoError;

uint16_t TakeIoError() {
    uint16_t error = PendingIoError;
    PendingIoError = 0;
    return error;
}
