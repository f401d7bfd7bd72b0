// Module paths: the executable, this library's code, shared objects by name.
#include "platform/module_internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

using vk::platform::DirectoryOf;
using vk::platform::ExecutableFilePath;
using vk::platform::LibraryFilePath;
using vk::platform::ModuleFilePath;

std::string ProcSelfExe() {
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the returned length alone bounds the string; a failed
    // call gives an empty string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

TEST(Module, ExecutableAndStaticallyLinkedLibraryAreTheRunningProgram) {
    const std::string exe = ProcSelfExe();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(ExecutableFilePath(), exe);
    // The tests link the library's archive, so its code lies in the executable.
    EXPECT_EQ(LibraryFilePath(), exe);
    EXPECT_EQ(ModuleFilePath(vk::platform::kLibraryModuleName), exe);
    EXPECT_EQ(ModuleFilePath("VKVANTOR.DLL"), exe);
    // Null, unknown and empty names all fall back to the executable's path, so the result alone
    // does not reveal a miss.
    EXPECT_EQ(ModuleFilePath(nullptr), exe);
    EXPECT_EQ(ModuleFilePath("no-such-module.dll"), exe);
    EXPECT_EQ(ModuleFilePath(""), exe);
}

TEST(Module, SharedObjectsByFileNameInItsUsualForms) {
    // volatile keeps the compiler from working out the root at build time and dropping the call.
    volatile double x = 2.0;
    EXPECT_GT(std::sqrt(x), 1.0);  // keeps libm in use
    const std::string libc = ModuleFilePath("libc.so.6");
    // A miss would return the executable's path, so inequality shows that the library was found.
    ASSERT_NE(libc, ExecutableFilePath());
    EXPECT_EQ(libc.substr(libc.rfind('/') + 1), "libc.so.6");
    EXPECT_EQ(libc[0], '/');
    // The lib prefix, the ending and the version may be left out, down to plain "c".
    for (const char* name : {"libc.so", "libc", "c", "c.dll", "libc.dll"}) {
        EXPECT_EQ(ModuleFilePath(name), libc) << name;
    }
    EXPECT_EQ(ModuleFilePath(libc.c_str()), libc);
    // A full path must match as a whole: a loaded library's file name under another directory is a
    // miss.
    EXPECT_EQ(ModuleFilePath("/no/such/libc.so.6"), ExecutableFilePath());
    EXPECT_EQ(ModuleFilePath("libc.so.6x"), ExecutableFilePath());
}

TEST(Module, DirectoryPartEndsWithTheSeparator) {
    EXPECT_EQ(DirectoryOf("/usr/lib/libm.so.6"), "/usr/lib/");
    // The cut falls just after the last slash, so a file name can be appended directly.
    EXPECT_EQ(DirectoryOf("/prog"), "/");
    EXPECT_EQ(DirectoryOf("relative/dir/"), "relative/dir/");
    EXPECT_EQ(DirectoryOf("file"), "");
    EXPECT_EQ(DirectoryOf(""), "");
}

}  // namespace
