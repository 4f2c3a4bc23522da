#include "platform/vpc/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace vpc {
namespace {

// Relative to the program's folder: where `make install` puts the modules, then the build tree's
// lib/nimbo (both from the build, platform/vpc/CMakeLists.txt).
const char* const kModuleFolders[] = {NIMBO_INSTALLED_MODULE_DIR, NIMBO_BUILD_MODULE_DIR};

std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

// Null, with the loader's words in `reason`, when the module cannot be loaded.
void* Load(const char* name, const char* entry, std::string& reason) {
    const std::string file = std::string(name) + ".so";
    const std::string program = ProgramFolder();
    std::string looked;
    for (const char* relative : kModuleFolders) {
        const std::string folder = program + "/" + relative;
        const std::string path = folder + "/" + file;
        if (access(path.c_str(), F_OK) != 0) {
            looked += (looked.empty() ? "" : " or ") + folder;
            continue;
        }
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reason = dlerror();
            return nullptr;
        }
        if (void* address = dlsym(module, entry)) return address;
        reason = path + " has no " + entry;
        return nullptr;
    }
    reason = "no " + file + " in " + looked;
    return nullptr;
}

}  // namespace

void* LoadModuleEntry(const char* name, const char* entry, const char* what, std::string& reason) {
    std::string why;
    void* address = Load(name, entry, why);
    if (address == nullptr) reason = std::string("cannot load the ") + what + ": " + why;
    return address;
}

}  // namespace vpc
