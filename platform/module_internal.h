/* Loaded modules of the process: the files that hold the running executable, this library's
 * own code and any shared object loaded by name, and the directory part of such a path. */
#ifndef VK_PLATFORM_MODULE_INTERNAL_H
#define VK_PLATFORM_MODULE_INTERNAL_H

#include <string>

namespace vk::platform {

// The library's module name as callers spell it; it stands for the file that holds this code.
inline constexpr const char* kLibraryModuleName = "vKVantor.dll";

// Absolute path of the running executable; empty when the system cannot tell.
std::string ExecutableFilePath();

// Absolute path of the file that holds this library's code: libvKVantor.so, or the executable
// when the library is linked into it statically. Falls back to the executable.
std::string LibraryFilePath();

// Absolute path of the loaded module called name. A name with a '/' is compared with the whole
// path, otherwise with the file name, also in the forms "libNAME.so" and "NAME.so" (an ending
// ".dll" dropped) and with version suffixes ("libNAME.so.6"). The library's own name
// (kLibraryModuleName, or "vKVantor", any case) gives LibraryFilePath(). A null name or a name of
// no loaded module gives the executable.
std::string ModuleFilePath(const char* name);

// The directory part of path, up to and including its last '/'; empty when it has none.
std::string DirectoryOf(const std::string& path);

}  // namespace vk::platform

#endif
