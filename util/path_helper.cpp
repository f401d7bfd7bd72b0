// Paths, existence tests and module directories.
#include "util/path_helper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>

#include "platform/module_internal.h"
#include "platform/text_encoding_internal.h"

namespace {

// Answers path questions through access, mkdir and the platform helpers, and holds no state. The
// wide functions that touch the file system or look up a module convert to UTF-8 first and share
// the narrow code.
constexpr mode_t kNewDirectoryMode = 0777;

std::string FileSystemName(const std::wstring& path) {
    // Measured with wcslen, so a path with an embedded null is cut there.
    return vk::platform::WideToUtf8(path.c_str(), std::wcslen(path.c_str()));
}

}  // namespace

bool vKPahHelper::IsDirectoryExist(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

bool vKPahHelper::IsDirectoryExistW(const std::wstring& path) {
    return IsDirectoryExist(FileSystemName(path));
}

bool vKPahHelper::CreateDiretoryW(const std::wstring& path) {
    if (IsDirectoryExistW(path)) {
        return true;
    }
    // The process umask still clears bits of the mode: with umask 022 the directory gets 0755.
    if (mkdir(FileSystemName(path).c_str(), kNewDirectoryMode) != 0) {
        return false;
    }
    return IsDirectoryExistW(path);
}

std::wstring vKPahHelper::GetExtensionW(const std::wstring& path) {
    return path.substr(path.rfind(L'.'));
}

std::string vKPahHelper::GetExeDirectory(const char* module) {
    return vk::platform::DirectoryOf(vk::platform::ModuleFilePath(module));
}

std::wstring vKPahHelper::GetExeDirectoryW(const wchar_t* module) {
    std::string name;
    if (module != nullptr) {
        name = vk::platform::WideToUtf8(module, std::wcslen(module));
    }
    // Null is passed on as null, not as an empty name, to keep its meaning.
    const std::string directory = GetExeDirectory(module != nullptr ? name.c_str() : nullptr);
    return vk::platform::Utf8ToWide(directory.data(), directory.size());
}
