// A scratch directory for tests that write files, removed with everything in it at the end.
#ifndef VK_TESTS_UTIL_TEMP_DIR_H
#define VK_TESTS_UTIL_TEMP_DIR_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vk::test {

class TempDir {
public:
    TempDir() {
        // mkdtemp needs the six X at the end and writes the chosen name over them, so the pattern
        // has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "vk_util_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~TempDir() {
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    // Two owners of one path would each remove the directory, the first while the other still uses
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content and writes by length, so zero bytes are kept.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vk::test

#endif
