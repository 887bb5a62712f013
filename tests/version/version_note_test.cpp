// The version information that sample_add_version_info puts into an executable, read back
// from this test's own ELF file through its section headers.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<char> own_executable() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

template <typename T>
T read_at(const std::vector<char>& file, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) > file.size()) throw std::runtime_error("read past the end");
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

struct Note {
    std::uint32_t type = 0;
    std::string owner;
    std::vector<char> description;
};

// The notes in the section of the given name, and that section's header.
std::vector<Note> notes_in(const std::vector<char>& file, const std::string& section,
                           Elf64_Shdr& header) {
    const auto elf = read_at<Elf64_Ehdr>(file, 0);
    if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error("not a 64-bit ELF file");
    }
    const auto names = read_at<Elf64_Shdr>(file, elf.e_shoff + elf.e_shstrndx * sizeof(Elf64_Shdr));
    for (std::size_t i = 0; i < elf.e_shnum; ++i) {
        header = read_at<Elf64_Shdr>(file, elf.e_shoff + i * sizeof(Elf64_Shdr));
        const char* name = file.data() + names.sh_offset + header.sh_name;
        if (section != name) continue;
        std::vector<Note> notes;
        std::size_t at = header.sh_offset;
        const std::size_t end = header.sh_offset + header.sh_size;
        while (at + sizeof(Elf64_Nhdr) <= end) {
            const auto nhdr = read_at<Elf64_Nhdr>(file, at);
            at += sizeof(Elf64_Nhdr);
            Note note;
            note.type = nhdr.n_type;
            // The owner's name is NUL-terminated; name and description are padded to 4.
            note.owner.assign(file.data() + at, nhdr.n_namesz > 0 ? nhdr.n_namesz - 1 : 0);
            at += (nhdr.n_namesz + 3) / 4 * 4;
            note.description.assign(file.data() + at, file.data() + at + nhdr.n_descsz);
            at += (nhdr.n_descsz + 3) / 4 * 4;
            if (at > end) throw std::runtime_error("note runs past its section");
            notes.push_back(note);
        }
        return notes;
    }
    throw std::runtime_error("no section " + section);
}

TEST(VersionNote, CarriesTheVersionStrings) {
    const std::vector<char> file = own_executable();
    ASSERT_FALSE(file.empty());
    Elf64_Shdr header{};
    const std::vector<Note> notes = notes_in(file, ".note.sample.version", header);
    EXPECT_EQ(header.sh_type, static_cast<Elf64_Word>(SHT_NOTE)) << "readelf -n would not list it";
    EXPECT_NE(header.sh_flags & SHF_ALLOC, 0u) << "not loaded with the program";
    ASSERT_EQ(notes.size(), 1u);
    const Note& note = notes[0];
    EXPECT_EQ(note.owner, "Sample");
    EXPECT_EQ(note.type, 1u);

    // key=value strings, each ending in NUL.
    ASSERT_FALSE(note.description.empty());
    EXPECT_EQ(note.description.back(), '\0');
    std::map<std::string, std::string> strings;
    for (std::size_t at = 0; at < note.description.size();) {
        const std::string entry(note.description.data() + at);
        at += entry.size() + 1;
        const auto eq = entry.find('=');
        ASSERT_NE(eq, std::string::npos) << entry;
        EXPECT_TRUE(strings.emplace(entry.substr(0, eq), entry.substr(eq + 1)).second) << entry;
    }
    const std::map<std::string, std::string> expected = {
        {"FileVersion", "1.00"},         {"ProductVersion", "1.00"},
        {"InternalName", "Sample"},      {"OriginalFilename", "Sample.exe"},
        {"CompanyName", "Lumora"},       {"ProductName", "Lumora Sample"},
        {"FixedFileVersion", "1.0.0.0"}, {"FixedProductVersion", "1.0.0.0"},
        {"Translation", "040904B0"},
    };
    EXPECT_EQ(strings, expected);
}

}  // namespace
