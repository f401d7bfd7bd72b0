// Paths: existence, directory creation, extensions and module directories, also of the shared
// library loaded from a scratch directory.
#include "util/path_helper.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/util/temp_dir.h"

namespace {

using vk::test::TempDir;

// Each char becomes one wchar_t with no UTF-8 decoding, so the result is right only for ASCII
// text. The tests therefore write Chinese names as wide literals instead of passing them through
// here.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Cuts after the last slash and keeps it: /b/tests/run gives /b/tests/. The module lookups below
// are compared with this text exactly, so the trailing slash has to stay.
std::string ExecutableDirectory() {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    return exe.substr(0, exe.rfind('/') + 1);
}

TEST(PathHelper, ExistenceOfFilesAndDirectories) {
    const TempDir dir;
    const std::string file = dir.File("file.txt");
    vk::test::WriteBytes(file, "x");
    EXPECT_TRUE(vKPahHelper::IsDirectoryExist(dir.Path()));
    // A regular file passes as well: the check is for existence, not for the kind of entry.
    EXPECT_TRUE(vKPahHelper::IsDirectoryExist(file));
    EXPECT_FALSE(vKPahHelper::IsDirectoryExist(dir.File("missing")));
    EXPECT_FALSE(vKPahHelper::IsDirectoryExist(""));
    EXPECT_TRUE(vKPahHelper::IsDirectoryExistW(Wide(file)));
    EXPECT_FALSE(vKPahHelper::IsDirectoryExistW(Wide(dir.File("missing"))));
}

TEST(PathHelper, CreatesOneDirectoryLevel) {
    const TempDir dir;
    const std::wstring chinese = Wide(dir.Path()) + L"/\u4E2D\u6587";
    EXPECT_TRUE(vKPahHelper::CreateDiretoryW(chinese));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/\xE4\xB8\xAD\xE6\x96\x87"));
    EXPECT_TRUE(vKPahHelper::CreateDiretoryW(chinese));  // exists already
    const std::string file = dir.File("file");
    vk::test::WriteBytes(file, "");
    EXPECT_TRUE(vKPahHelper::CreateDiretoryW(Wide(file)));  // an existing file counts
    // The parent "no" is missing, so the call must fail, and the next check shows that it did not
    // create the parent in passing.
    EXPECT_FALSE(vKPahHelper::CreateDiretoryW(Wide(dir.File("no/parent"))));
    EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

TEST(PathHelper, ExtensionFromTheLastDot) {
    struct Case {
        const wchar_t* path;
        const wchar_t* extension;
    };
    // The search does not stop at a slash: in dir.old/file the last dot belongs to the directory,
    // so the result is .old/file.
    const Case cases[] = {
        {L"dir.old/file", L".old/file"},
        {L"a.b.c", L".c"},
        {L"name.", L"."},
        {L".hidden", L".hidden"},
        {L"/x/\u4E2D.\u6587", L".\u6587"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vKPahHelper::GetExtensionW(c.path), c.extension);
    }
    // A path without a dot ends in an exception, not in an empty extension, so a caller must be
    // ready for it.
    EXPECT_THROW(vKPahHelper::GetExtensionW(L"no extension"), std::out_of_range);
    EXPECT_THROW(vKPahHelper::GetExtensionW(L""), std::out_of_range);
}

TEST(PathHelper, DirectoriesOfLoadedModules) {
    const std::string exe = ExecutableDirectory();
    EXPECT_EQ(vKPahHelper::GetExeDirectory(nullptr), exe);
    // A name that matches no loaded module gives the same answer as a null name, the program's own
    // directory.
    EXPECT_EQ(vKPahHelper::GetExeDirectory("not-loaded.dll"), exe);
    EXPECT_EQ(vKPahHelper::GetExeDirectory("vKVantor.dll"), exe);  // linked in statically
    const std::string libc = vKPahHelper::GetExeDirectory("libc.so.6");
    EXPECT_NE(libc, exe);
    // The name is appended without a separator, so this also checks that the returned directory
    // ends in a slash.
    EXPECT_TRUE(std::filesystem::exists(libc + "libc.so.6"));
    EXPECT_EQ(vKPahHelper::GetExeDirectoryW(nullptr), Wide(exe));
    EXPECT_EQ(vKPahHelper::GetExeDirectoryW(L"libc.so.6"), Wide(libc));
    EXPECT_EQ(vKPahHelper::GetExeDirectoryW(L"\u4E2D.dll"), Wide(exe));
}

// The shared library of this build, found from the test program's place in the build tree.
std::string SharedLibrary() {
    // This path ends in a slash, so the first parent_path() only drops that slash. From /b/tests/
    // the rounds look in /b/tests/, /b/tests, /b and /, which is two real levels up.
    std::filesystem::path dir = ExecutableDirectory();
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
        if (std::filesystem::exists(dir / "libvKVantor.so")) {
            return std::filesystem::canonical(dir / "libvKVantor.so").string();
        }
        dir = dir.parent_path();
    }
    return std::string();
}

TEST(PathHelper, TheLibrarysOwnNameMeansTheSharedLibraryFile) {
    const std::string library = SharedLibrary();
    if (library.empty()) {
        GTEST_SKIP() << "libvKVantor.so not found beside the tests";
    }
    const TempDir dir;
    // The copy lies in a directory that cannot be the program's own. Otherwise the library's
    // directory and the fallback to the program's directory could give the same text and the
    // checks would prove nothing.
    const std::string copy = dir.File("libvKVantor.so");
    std::filesystem::copy_file(library, copy);
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL keeps
    // the copy's symbols from serving other libraries, so the function is fetched through the
    // handle.
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Lookup = std::string (*)(const char*);
    // vKPahHelper::GetExeDirectory(char const*) of the loaded copy.
    auto lookup =
        reinterpret_cast<Lookup>(dlsym(handle, "_ZN11vKPahHelper15GetExeDirectoryB5cxx11EPKc"));
    ASSERT_NE(lookup, nullptr) << dlerror();
    EXPECT_EQ(lookup("vKVantor.dll"), dir.Path() + "/");
    EXPECT_EQ(lookup("libvKVantor.so"), dir.Path() + "/");
    EXPECT_EQ(lookup(nullptr), ExecutableDirectory());
    // The function pointer leads into the library's code, so no lookup may follow this call.
    dlclose(handle);
}

}  // namespace
