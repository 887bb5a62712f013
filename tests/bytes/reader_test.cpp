// The byte reader every reader of bytes shares: values little-endian, every read inside its
// piece, and errors that say what was cut off, where and in which piece.
#include "forms/bytes/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using forms::bytes::Error;
using forms::bytes::Reader;

// Holds 13 bytes: 0xAA, then 0x1234, 0x12345678, -2 and 0x8001 in 2, 4, 4 and 2 bytes. The tests
// below rely on these offsets and on the total.
const std::vector<std::uint8_t> kInput = {0xAA, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12,
                                          0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x80};

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
    Reader in(kInput, 0, kInput.size(), "the input");
    EXPECT_EQ(in.u8("a"), 0xAA);
    EXPECT_EQ(in.u16("b"), 0x1234);
    EXPECT_EQ(in.u32("c"), 0x12345678u);
    EXPECT_EQ(in.i32("d"), -2);
    // The cast is needed because the literal 0x8001 is the int 32769, while the signed 16-bit
    // value is -32767.
    EXPECT_EQ(in.i16("e"), static_cast<std::int16_t>(0x8001));
    EXPECT_EQ(in.pos(), kInput.size());
    EXPECT_EQ(in.remaining(), 0u);
    // Goes back from the end to the first byte of the 32-bit value, which take returns in stored
    // order.
    in.seek(3);
    const auto taken = in.take(4, "f");
    EXPECT_EQ(std::vector<std::uint8_t>(taken.begin(), taken.end()),
              (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
}

// A piece in the middle of the input ends where it says, though the input goes on.
TEST(ByteReader, RefusesToReadPastItsPiece) {
    struct Case {
        const char* name;
        std::size_t at;
        std::size_t count;
        std::string what;
    };
    // The piece is bytes 2 to 5, since its end, 6, is exclusive: at 5 one byte is left. A position
    // outside it, on either side, counts as 0 left.
    const std::vector<Case> cases = {
        {"a word over the end", 5, 2,
         "size is cut off: needs 2 bytes, 1 left in the middle piece, at byte 5"},
        {"at the end", 6, 1,
         "size is cut off: needs 1 bytes, 0 left in the middle piece, at byte 6"},
        {"past the end", 9, 1,
         "size is cut off: needs 1 bytes, 0 left in the middle piece, at byte 9"},
        {"before the beginning", 1, 1,
         "size is cut off: needs 1 bytes, 0 left in the middle piece, at byte 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader in(kInput, 2, 6, "the middle piece");
        // Stands outside the try: moving out of the piece must not throw, only the read that
        // follows.
        in.seek(c.at);
        try {
            in.take(c.count, "size");
            ADD_FAILURE() << "read past the piece";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.what);
            // The offset counts from the start of the input, not of the piece.
            EXPECT_EQ(e.offset(), c.at);
        }
    }
}

TEST(ByteReader, NamesItsPieceOnlyForAMessage) {
    static int named = 0;
    const Reader::Namer namer = [](std::uint32_t tag) {
        ++named;
        return "record " + std::to_string(tag);
    };
    // The u32 uses up all four bytes, so the u8 fails with 0 left, and tag 7 becomes "record 7".
    Reader in(kInput, 0, 4, namer, 7);
    in.u32("fields");
    EXPECT_EQ(named, 0);
    try {
        in.u8("flag");
        ADD_FAILURE() << "read past the piece";
    } catch (const Error& e) {
        EXPECT_EQ(e.problem(), "flag is cut off: needs 1 bytes, 0 left in record 7");
    }
    EXPECT_EQ(named, 1);
}

}  // namespace
