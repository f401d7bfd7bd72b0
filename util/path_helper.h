/* vKPahHelper: existence tests, directory creation, extensions and module directories. All
 * members are static. Wide paths are handed to the file system as UTF-8. */
#ifndef VK_UTIL_PATH_HELPER_H
#define VK_UTIL_PATH_HELPER_H

#include <string>

#include "platform/export.h"

class VK_API vKPahHelper {
public:
    // True when something exists at path, a file as well as a directory.
    static bool IsDirectoryExist(const std::string& path);
    static bool IsDirectoryExistW(const std::wstring& path);

    // True when path exists (also as a file) or that one directory could be created there;
    // missing parents are not created (false).
    static bool CreateDiretoryW(const std::wstring& path);

    // From the last '.' to the end, the '.' included; separators are not considered, so a '.'
    // in a directory name counts. Throws std::out_of_range when path holds no '.'.
    static std::wstring GetExtensionW(const std::wstring& path);

    // Directory, ending with '/', of the loaded module called module: a shared object by file
    // name ("libm.so.6", "m"), "vKVantor.dll" for this library's file; null or an unknown name
    // gives the executable's directory.
    static std::string GetExeDirectory(const char* module);
    static std::wstring GetExeDirectoryW(const wchar_t* module);

private:
    vKPahHelper() = delete;
    ~vKPahHelper() = delete;
};

#endif
