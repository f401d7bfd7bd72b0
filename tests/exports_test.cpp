// The export set of libvKVantor.so: every name listed under tests/exports/ is in the dynamic
// symbol table, and nothing else the library defines is.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Demangle(const char* name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) {
        return name;
    }
    std::string result(text);
    std::free(text);
    return result;
}

// Defined, globally visible symbols of a 64-bit ELF shared object, demangled.
std::set<std::string> ExportedSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) {
        return names;
    }
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (int s = 0; s < header.e_shnum; ++s) {
        Elf64_Shdr section;
        std::memcpy(&section, bytes.data() + header.e_shoff + s * header.e_shentsize,
                    sizeof section);
        if (section.sh_type != SHT_DYNSYM) {
            continue;
        }
        Elf64_Shdr strings;
        std::memcpy(&strings, bytes.data() + header.e_shoff + section.sh_link * header.e_shentsize,
                    sizeof strings);
        const size_t count = section.sh_size / sizeof(Elf64_Sym);
        for (size_t i = 1; i < count; ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + section.sh_offset + i * sizeof symbol,
                        sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF ||
                (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE)) {
                continue;
            }
            names.insert(Demangle(bytes.data() + strings.sh_offset + symbol.st_name));
        }
    }
    return names;
}

// Every list file holds one demangled name per line; '#' starts a comment line.
std::set<std::string> ExpectedSymbols() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VK_EXPORT_LISTS_DIR)) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                line.pop_back();
            }
            if (!line.empty() && line[0] != '#') {
                names.insert(line);
            }
        }
    }
    return names;
}

TEST(Exports, DynamicSymbolTableIsExactlyTheListedSet) {
    const std::set<std::string> exported = ExportedSymbols(VK_SHARED_LIBRARY_PATH);
    const std::set<std::string> expected = ExpectedSymbols();
    ASSERT_FALSE(exported.empty()) << "cannot read " << VK_SHARED_LIBRARY_PATH;
    for (const auto& name : expected) {
        EXPECT_TRUE(exported.count(name)) << "not exported: " << name;
    }
    for (const auto& name : exported) {
        EXPECT_TRUE(expected.count(name)) << "exported but not listed: " << name;
    }
}

}  // namespace
