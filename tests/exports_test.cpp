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

// Defined, globally visible symbols of a 64-bit ELF shared object, demangled; with
// writableDataOnly, only the data objects in sections the program may write after loading
// (.data, .bss; not the relocated read-only data of vtables and type information).
std::set<std::string> ExportedSymbols(const std::string& path, bool writableDataOnly = false) {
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
            if (writableDataOnly) {
                if (ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT ||
                    symbol.st_shndx >= SHN_LORESERVE) {
                    continue;
                }
                Elf64_Shdr home;
                std::memcpy(&home,
                            bytes.data() + header.e_shoff + symbol.st_shndx * header.e_shentsize,
                            sizeof home);
                Elf64_Shdr sectionNames;
                std::memcpy(&sectionNames,
                            bytes.data() + header.e_shoff + header.e_shstrndx * header.e_shentsize,
                            sizeof sectionNames);
                const std::string sectionName(bytes.data() + sectionNames.sh_offset + home.sh_name);
                if ((home.sh_flags & SHF_WRITE) == 0 || sectionName.rfind(".data.rel.ro", 0) == 0) {
                    continue;
                }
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

// The only values callers may change are the two settings of the surfaces' finite sheet; every
// other process-wide value of the library (the error record, the guard switch, the iteration
// bound, scratch tables) stays inside it.
TEST(Exports, OnlyTheCallerSettingsAreWritableData) {
    const std::set<std::string> allowed = {"vKgmSurface::_paddingFactor",
                                           "vKgmSurface::_globalDefaultHalfExtent"};
    for (const auto& name : ExportedSymbols(VK_SHARED_LIBRARY_PATH, true)) {
        EXPECT_TRUE(allowed.count(name)) << "writable data exported: " << name;
    }
}

}  // namespace
