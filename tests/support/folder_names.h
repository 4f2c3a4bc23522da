// The names in a folder, hidden ones too: what a test sees left behind.
#pragma once
#include <dirent.h>

#include <set>
#include <string>

namespace vpc {

inline std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(listing);
    return names;
}

}  // namespace vpc
