// Module paths from the dynamic linker's list of loaded objects.
#include "platform/module_internal.h"

#include <link.h>
#include <unistd.h>

#include <strings.h>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vk::platform {

namespace {

// One loaded object: its path as the loader recorded it (empty for the executable) and
// whether a given address lies in one of its loaded segments.
struct LoadedObject {
    std::string path;
    bool holdsAddress = false;
};

// Carries the address into the dl_iterate_phdr callback and the collected objects back out, since
// the callback receives a single untyped pointer.
struct Search {
    uintptr_t address = 0;
    std::vector<LoadedObject> objects;
};

int CollectObject(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    LoadedObject object;
    object.path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        // Segment addresses are relative to the object's load base, so the base is added before
        // comparing. The end is exclusive.
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search->address >= start && search->address < start + segment.p_memsz) {
            object.holdsAddress = true;
        }
    }
    search->objects.push_back(std::move(object));
    // Zero keeps the walk going; any other value would end it at this object.
    return 0;
}

std::vector<LoadedObject> LoadedObjects(uintptr_t address) {
    Search search;
    search.address = address;
    dl_iterate_phdr(CollectObject, &search);
    return search.objects;
}

// Works against the current directory without resolving symbolic links, so later comparisons of
// such paths are purely textual. On error the path comes back unchanged instead of an exception.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

bool EndsWithNoCase(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           strcasecmp(text.c_str() + text.size() - ending.size(), ending.c_str()) == 0;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Tries the name as given, then its two shared-object spellings: "m" finds "libm.so.6" through the
// candidate "libm.so". Only the ".dll" ending ignores case; the file name itself must match
// exactly.
bool MatchesName(const std::string& fileName, const std::string& name) {
    std::string stem = name;
    if (EndsWithNoCase(stem, ".dll")) {
        stem.resize(stem.size() - 4);
    }
    for (const std::string& candidate : {name, "lib" + stem + ".so", stem + ".so"}) {
        if (fileName == candidate) {
            return true;
        }
        // The dot after the candidate is part of the comparison, so "libm.so" accepts "libm.so.6"
        // but not "libm.sox". The size test keeps a bare ".so", which an empty name produces, from
        // matching as a prefix.
        const bool shared = candidate.size() > 3 && EndsWithNoCase(candidate, ".so");
        if (shared && fileName.compare(0, candidate.size() + 1, candidate + ".") == 0) {
            return true;
        }
    }
    return false;
}

bool IsLibraryName(const std::string& name) {
    return strcasecmp(name.c_str(), kLibraryModuleName) == 0 ||
           strcasecmp(name.c_str(), "vKVantor") == 0;
}

}  // namespace

std::string ExecutableFilePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string LibraryFilePath() {
    // This function's own address lies in whichever file the code was linked into. In a static
    // build that is the executable, whose recorded path is empty, so the loop finds nothing and
    // the fallback answers.
    const auto address = reinterpret_cast<uintptr_t>(&LibraryFilePath);
    for (const LoadedObject& object : LoadedObjects(address)) {
        if (object.holdsAddress && !object.path.empty()) {
            return Absolute(object.path);
        }
    }
    return ExecutableFilePath();
}

std::string ModuleFilePath(const char* name) {
    if (name == nullptr) {
        return ExecutableFilePath();
    }
    const std::string wanted(name);
    if (IsLibraryName(wanted)) {
        return LibraryFilePath();
    }
    const bool wholePath = wanted.find('/') != std::string::npos;
    // The address is irrelevant here because holdsAddress is not read; the first match in the
    // loader's order wins.
    for (const LoadedObject& object : LoadedObjects(0)) {
        if (object.path.empty()) {
            continue;
        }
        const std::string full = Absolute(object.path);
        if (wholePath ? full == Absolute(wanted) : MatchesName(FileNameOf(full), wanted)) {
            return full;
        }
    }
    return ExecutableFilePath();
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Keeping the slash lets a file name be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vk::platform
