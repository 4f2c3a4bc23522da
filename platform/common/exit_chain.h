// The first step of every exit: the chain of exit handlers, latest installed first.
#pragma once

void RunExitChain();
