// The host's heavy optional parts (the demodulator cable with its audio libraries, the picture
// window with SDL, the terminal's picture through chafa) are modules, loaded when first used, so
// that a run that needs none of them never maps their libraries. A module lies in lib/nimbo/
// beside the programs of the build tree, or where `make install` puts it relative to the
// installed program.
#pragma once
#include <string>

namespace vpc {

// The address of the function `entry` in the module `name` (its file name without ".so"),
// loaded once and kept for the program's life. Null when it cannot be loaded, with `reason` set
// to "cannot load the `what`: " and the loader's words (the module or a library it needs that is
// missing).
void* LoadModuleEntry(const char* name, const char* entry, const char* what, std::string& reason);

// The same, as the function type the module and its user agree on.
template <typename Function>
Function* ModuleEntry(const char* name, const char* entry, const char* what, std::string& reason) {
    return reinterpret_cast<Function*>(LoadModuleEntry(name, entry, what, reason));
}

}  // namespace vpc
