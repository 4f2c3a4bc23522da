#include "platform/common/exit_chain.h"

#include "platform/runtime.h"

ExitHandler ExitHandlerHook;

void RunExitChain() {
    // The hook is cleared before each call, so a handler that ends the program itself, or one
    // that fails to put back its predecessor, cannot make the chain run forever.
    while (ExitHandlerHook != nullptr) {
        ExitHandler handler = ExitHandlerHook;
        ExitHandlerHook = nullptr;
        PendingIoError = 0;
        handler();
    }
}
