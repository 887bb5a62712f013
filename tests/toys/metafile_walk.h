// A small, strict walk over a metafile, placeable or plain, for the tests: the headers as stored
// and the records as (function, parameter words). It checks framing only, never what a record
// means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace toys_test {

struct Record {
    std::uint16_t function = 0;
    std::vector<std::uint16_t> params;
};

struct Metafile {
    std::uint32_t key = 0;
    bool has_placeable = true;
    std::uint16_t placeable[11] = {};  // the placeable header as words; [10] is the checksum
    std::uint16_t type = 0;
    std::uint16_t header_size = 0;
    std::uint16_t version = 0;
    std::uint32_t size_words = 0;
    std::uint16_t objects = 0;
    std::uint32_t max_record = 0;
    std::uint16_t members = 0;
    std::vector<Record> records;  // META_EOF included

    std::int16_t width() const { return static_cast<std::int16_t>(placeable[5] - placeable[3]); }
    std::int16_t height() const { return static_cast<std::int16_t>(placeable[6] - placeable[4]); }
    std::uint16_t inch() const { return placeable[7]; }
};

inline Metafile walk(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    const auto u16 = [&]() -> std::uint16_t {
        if (at + 2 > bytes.size())
            throw std::runtime_error("truncated at byte " + std::to_string(at));
        const auto v = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return v;
    };
    const auto u32 = [&]() -> std::uint32_t {
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    };
    Metafile m;
    m.has_placeable = bytes.size() >= 4 && bytes[0] == 0xD7 && bytes[1] == 0xCD &&
                      bytes[2] == 0xC6 && bytes[3] == 0x9A;
    if (m.has_placeable) {
        for (auto& w : m.placeable) w = u16();
        m.key = m.placeable[0] | (static_cast<std::uint32_t>(m.placeable[1]) << 16);
    }
    m.type = u16();
    m.header_size = u16();
    m.version = u16();
    m.size_words = u32();
    m.objects = u16();
    m.max_record = u32();
    m.members = u16();
    while (m.records.empty() || m.records.back().function != 0) {
        const std::size_t start = at;
        const std::uint32_t size = u32();
        if (size < 3 || static_cast<std::size_t>(size - 3) * 2 > bytes.size() - at) {
            throw std::runtime_error("bad record size at byte " + std::to_string(start));
        }
        Record r;
        r.function = u16();
        for (std::uint32_t i = 3; i < size; ++i) r.params.push_back(u16());
        m.records.push_back(std::move(r));
    }
    if (at != bytes.size())
        throw std::runtime_error("bytes after META_EOF at " + std::to_string(at));
    return m;
}

}  // namespace toys_test
