// Decodes metafile bytes into records. Every read goes through a Reader that knows the end of
// the piece it may read (the file, the metafile, or one record), so a bad count or size ends
// in an Error naming the offset instead of a read past the buffer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "forms/dib/dib.h"
#include "forms/metafile/metafile.h"
#include "records.h"

namespace forms::metafile {

namespace {

// The sizes follow from the fields read below: the placeable header is 4 + 2 + 8 + 2 + 4 + 2 = 22
// bytes, the metafile header nine words, and a record header a four-byte size and a two-byte
// function, which makes the minimum of three words.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;
constexpr std::size_t kRecordHeaderBytes = 6;
constexpr std::uint32_t kMinRecordWords = 3;

struct NamedFunction {
    Function function;
    const char* name;
};

// Searched from the front by record_name for messages; a function that is not listed is still
// read, and is named by its number.
constexpr std::array kFunctionNames{
    NamedFunction{Function::Eof, "META_EOF"},
    NamedFunction{Function::RealizePalette, "META_REALIZEPALETTE"},
    NamedFunction{Function::SetPalEntries, "META_SETPALENTRIES"},
    NamedFunction{Function::SetBkMode, "META_SETBKMODE"},
    NamedFunction{Function::SetMapMode, "META_SETMAPMODE"},
    NamedFunction{Function::SetRop2, "META_SETROP2"},
    NamedFunction{Function::SetRelAbs, "META_SETRELABS"},
    NamedFunction{Function::SetPolyFillMode, "META_SETPOLYFILLMODE"},
    NamedFunction{Function::SetStretchBltMode, "META_SETSTRETCHBLTMODE"},
    NamedFunction{Function::SetTextCharExtra, "META_SETTEXTCHAREXTRA"},
    NamedFunction{Function::RestoreDc, "META_RESTOREDC"},
    NamedFunction{Function::ResizePalette, "META_RESIZEPALETTE"},
    NamedFunction{Function::DibCreatePatternBrush, "META_DIBCREATEPATTERNBRUSH"},
    NamedFunction{Function::SetLayout, "META_SETLAYOUT"},
    NamedFunction{Function::SetBkColor, "META_SETBKCOLOR"},
    NamedFunction{Function::SetTextColor, "META_SETTEXTCOLOR"},
    NamedFunction{Function::SetTextJustification, "META_SETTEXTJUSTIFICATION"},
    NamedFunction{Function::SetWindowOrg, "META_SETWINDOWORG"},
    NamedFunction{Function::SetWindowExt, "META_SETWINDOWEXT"},
    NamedFunction{Function::SetViewportOrg, "META_SETVIEWPORTORG"},
    NamedFunction{Function::SetViewportExt, "META_SETVIEWPORTEXT"},
    NamedFunction{Function::OffsetWindowOrg, "META_OFFSETWINDOWORG"},
    NamedFunction{Function::OffsetViewportOrg, "META_OFFSETVIEWPORTORG"},
    NamedFunction{Function::LineTo, "META_LINETO"},
    NamedFunction{Function::MoveTo, "META_MOVETO"},
    NamedFunction{Function::OffsetClipRgn, "META_OFFSETCLIPRGN"},
    NamedFunction{Function::FillRegion, "META_FILLREGION"},
    NamedFunction{Function::SetMapperFlags, "META_SETMAPPERFLAGS"},
    NamedFunction{Function::SelectPalette, "META_SELECTPALETTE"},
    NamedFunction{Function::Polygon, "META_POLYGON"},
    NamedFunction{Function::Polyline, "META_POLYLINE"},
    NamedFunction{Function::ScaleWindowExt, "META_SCALEWINDOWEXT"},
    NamedFunction{Function::ScaleViewportExt, "META_SCALEVIEWPORTEXT"},
    NamedFunction{Function::ExcludeClipRect, "META_EXCLUDECLIPRECT"},
    NamedFunction{Function::IntersectClipRect, "META_INTERSECTCLIPRECT"},
    NamedFunction{Function::Ellipse, "META_ELLIPSE"},
    NamedFunction{Function::FloodFill, "META_FLOODFILL"},
    NamedFunction{Function::Rectangle, "META_RECTANGLE"},
    NamedFunction{Function::SetPixel, "META_SETPIXEL"},
    NamedFunction{Function::FrameRegion, "META_FRAMEREGION"},
    NamedFunction{Function::AnimatePalette, "META_ANIMATEPALETTE"},
    NamedFunction{Function::TextOut, "META_TEXTOUT"},
    NamedFunction{Function::PolyPolygon, "META_POLYPOLYGON"},
    NamedFunction{Function::ExtFloodFill, "META_EXTFLOODFILL"},
    NamedFunction{Function::RoundRect, "META_ROUNDRECT"},
    NamedFunction{Function::PatBlt, "META_PATBLT"},
    NamedFunction{Function::Escape, "META_ESCAPE"},
    NamedFunction{Function::CreateRegion, "META_CREATEREGION"},
    NamedFunction{Function::Arc, "META_ARC"},
    NamedFunction{Function::Pie, "META_PIE"},
    NamedFunction{Function::Chord, "META_CHORD"},
    NamedFunction{Function::BitBlt, "META_BITBLT"},
    NamedFunction{Function::DibBitBlt, "META_DIBBITBLT"},
    NamedFunction{Function::ExtTextOut, "META_EXTTEXTOUT"},
    NamedFunction{Function::StretchBlt, "META_STRETCHBLT"},
    NamedFunction{Function::DibStretchBlt, "META_DIBSTRETCHBLT"},
    NamedFunction{Function::SetDibToDev, "META_SETDIBTODEV"},
    NamedFunction{Function::StretchDib, "META_STRETCHDIB"},
    NamedFunction{Function::SaveDc, "META_SAVEDC"},
    NamedFunction{Function::InvertRegion, "META_INVERTREGION"},
    NamedFunction{Function::PaintRegion, "META_PAINTREGION"},
    NamedFunction{Function::SelectClipRegion, "META_SELECTCLIPREGION"},
    NamedFunction{Function::SelectObject, "META_SELECTOBJECT"},
    NamedFunction{Function::SetTextAlign, "META_SETTEXTALIGN"},
    NamedFunction{Function::DeleteObject, "META_DELETEOBJECT"},
    NamedFunction{Function::CreatePalette, "META_CREATEPALETTE"},
    NamedFunction{Function::CreatePatternBrush, "META_CREATEPATTERNBRUSH"},
    NamedFunction{Function::CreatePenIndirect, "META_CREATEPENINDIRECT"},
    NamedFunction{Function::CreateFontIndirect, "META_CREATEFONTINDIRECT"},
    NamedFunction{Function::CreateBrushIndirect, "META_CREATEBRUSHINDIRECT"},
    NamedFunction{Function::CreateBitmapIndirect, "META_CREATEBITMAPINDIRECT"},
    NamedFunction{Function::CreateBitmap, "META_CREATEBITMAP"},
};

// Pads to four digits, so 0x300 prints as 0x0300. A value above 16 bits prints all its digits, and
// the buffer has room for eight.
std::string hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

using forms::bytes::Reader;

std::string record_piece(std::uint32_t function) {
    return "the " + record_name(static_cast<Function>(function)) + " record";
}

// Hands over the naming function and the number instead of a finished string, so no name is put
// together here for each record. The range covers the parameters of one record only.
Reader record_reader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
                     Function function) {
    return Reader(bytes, begin, end, record_piece, static_cast<std::uint32_t>(function));
}

// Asks each family of records in turn, and the first that returns a body wins. A function none of
// them claims becomes an UnknownRecord that keeps its size, so it stays in the list without ending
// the read. An Error from a family passes through to read(), which decides what it means.
RecordBody body(Function function, Reader& in, std::uint32_t size_words, dib::PixelBudget& budget) {
    if (auto r = read_shape(function, in)) return std::move(*r);
    if (auto r = read_object(function, in)) return std::move(*r);
    if (auto r = read_state(function, in)) return std::move(*r);
    if (auto r = read_clip(function, in)) return std::move(*r);
    if (auto r = read_text(function, in)) return std::move(*r);
    if (auto r = read_bitmap(function, in, size_words, budget)) return std::move(*r);
    return UnknownRecord{size_words};
}

// Where the reader keeps what it tolerates: as warnings, or (strict) as the first Error.
class Faults {
  public:
    // Holds a reference to the caller's list, which must outlive it. In read() that is the
    // picture's own warnings, so tolerated problems appear in the result in the order they were
    // met.
    Faults(Strictness strictness, std::vector<Problem>& warnings)
        : strict_(strictness == Strictness::Strict), warnings_(warnings) {}

    // Callers must be ready for both outcomes: strict never comes back from here, while lenient
    // returns and leaves the caller to stop or carry on.
    void tolerate(std::size_t offset, std::string problem) {
        if (strict_) throw Error(offset, problem);
        warnings_.push_back({offset, std::move(problem)});
    }
    void tolerate(const Error& error) { tolerate(error.offset(), error.problem()); }

  private:
    bool strict_;
    std::vector<Problem>& warnings_;
};

// Runs only once read() has matched the key, which is read again here just to step past it. A
// wrong checksum is tolerated and the fields are kept as they stand; a header cut short is not.
PlaceableHeader placeable_header(std::span<const std::uint8_t> bytes, Faults& faults) {
    Reader in(bytes, 0, bytes.size(), "the file");
    // Asks for the whole header at once, so a short file is reported as lacking the header and not
    // one of its fields.
    in.need(kPlaceableBytes, "placeable header");
    in.u32("key");
    PlaceableHeader h;
    h.handle = in.u16("handle");
    h.bounds.left = in.i16("bounding box");
    h.bounds.top = in.i16("bounding box");
    h.bounds.right = in.i16("bounding box");
    h.bounds.bottom = in.i16("bounding box");
    h.units_per_inch = in.u16("units per inch");
    h.reserved = in.u32("reserved field");
    const std::size_t checksum_at = in.pos();
    h.checksum = in.u16("checksum");
    // The checksum is the XOR of the little-endian words before it, 20 bytes or ten words, and
    // leaves itself out. Two words 0x1234 and 0x00FF, for instance, combine to 0x12CB.
    std::uint16_t expected = 0;
    for (std::size_t i = 0; i < checksum_at; i += 2) {
        expected ^= static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    if (expected != h.checksum) {
        faults.tolerate(checksum_at, "placeable header checksum is " + hex4(h.checksum) +
                                         " but its first ten words give " + hex4(expected));
    }
    return h;
}

// Throws on a wrong type, header size or version whatever the strictness, since without these
// there is no ground for taking what follows as records. Each error names the offset of its field:
// begin, begin + 2 or begin + 4. The sizes and counts after them are stored unchecked, and read()
// weighs the two sizes it uses.
Header standard_header(std::span<const std::uint8_t> bytes, std::size_t begin) {
    Reader in(bytes, begin, bytes.size(), "the file");
    in.need(kHeaderBytes, "metafile header");
    Header h;
    h.type = in.u16("type");
    if (h.type != 1 && h.type != 2) {
        throw Error(begin, "metafile header type is " + std::to_string(h.type) +
                               ", expected 1 (memory) or 2 (disk)");
    }
    h.header_words = in.u16("header size");
    if (h.header_words != 9) {
        throw Error(begin + 2, "metafile header size is " + std::to_string(h.header_words) +
                                   " words, expected 9");
    }
    h.version = in.u16("version");
    if (h.version != 0x0300 && h.version != 0x0100) {
        throw Error(begin + 4,
                    "metafile version is " + hex4(h.version) + ", expected 0x0300 or 0x0100");
    }
    h.size_words = in.u32("file size");
    h.object_count = in.u16("object count");
    h.max_record_words = in.u32("largest record size");
    h.member_count = in.u16("member count");
    return h;
}

}  // namespace

std::string record_name(Function function) {
    for (const auto& entry : kFunctionNames) {
        if (entry.function == function) return entry.name;
    }
    // Cut to 16 bits, the width of the function field in a record.
    return "function " + hex4(static_cast<std::uint16_t>(function));
}

// The scans for the mapping mode and the window stop at the first record for which this is true. A
// new drawing body has to be added here as well, or settings that come after it would be taken for
// the picture's opening ones.
bool is_drawing(const RecordBody& body) {
    return std::holds_alternative<Polygon>(body) || std::holds_alternative<Polyline>(body) ||
           std::holds_alternative<PolyPolygon>(body) || std::holds_alternative<Ellipse>(body) ||
           std::holds_alternative<Rectangle>(body) || std::holds_alternative<RoundRect>(body) ||
           std::holds_alternative<Arc>(body) || std::holds_alternative<Pie>(body) ||
           std::holds_alternative<Chord>(body) || std::holds_alternative<LineTo>(body) ||
           std::holds_alternative<SetPixel>(body) || std::holds_alternative<FloodFill>(body) ||
           std::holds_alternative<TextOut>(body) || std::holds_alternative<ExtTextOut>(body) ||
           std::holds_alternative<BitmapRecord>(body) || std::holds_alternative<DrawRegion>(body);
}

// DrawnBox relies on this to keep object slots in step with the file: a creating function left out
// would shift the index of each object made after it.
bool creates_object(Function function) {
    switch (function) {
        case Function::CreatePenIndirect:
        case Function::CreateBrushIndirect:
        case Function::CreateFontIndirect:
        case Function::CreatePalette:
        case Function::CreatePatternBrush:
        case Function::DibCreatePatternBrush:
        case Function::CreateRegion:
        case Function::CreateBitmap:
        case Function::CreateBitmapIndirect:
            return true;
        default:
            return false;
    }
}

// Returns whatever could be read, with the problems as warnings, unless a header is unusable or
// the strictness makes the first tolerated problem an Error. Headers come first, then records one
// after another until META_EOF, the end of the input or a record that cannot be read.
Metafile read(std::span<const std::uint8_t> bytes, Strictness strictness) {
    Metafile picture;
    Faults faults(strictness, picture.warnings);
    std::size_t begin = 0;
    // The key is stored low byte first. The top byte is widened before its shift, because 0x9A
    // moved up by 24 does not fit a signed int.
    if (bytes.size() >= 4 && (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                              (std::uint32_t{bytes[3]} << 24)) == kPlaceableKey) {
        picture.placeable = placeable_header(bytes, faults);
        begin = kPlaceableBytes;
    }
    // begin is either 0 or 22, and in the second case placeable_header has already required those
    // 22 bytes, so the subtraction cannot wrap.
    if (bytes.size() - begin < kHeaderBytes) {
        throw Error(begin, "metafile header is truncated: needs " + std::to_string(kHeaderBytes) +
                               " bytes, the file has " + std::to_string(bytes.size() - begin));
    }
    picture.header = standard_header(bytes, begin);
    const Header& header = picture.header;

    // Records are read up to the end of the input whatever the header says; the size it gives
    // only decides what is worth a warning.
    const std::size_t end = bytes.size();
    // Doubled in 64 bits, since a 32-bit count of words can overflow when turned into bytes.
    const std::uint64_t stated_bytes = std::uint64_t{header.size_words} * 2;
    // Stays at the input's end when the stated size is unusable, so a bad header earns one warning
    // and not another at a later record. With begin at 22 and 100 words stated, it becomes 222.
    std::size_t stated_end = end;
    if (stated_bytes > end - begin) {
        // The size field lies 6 bytes into the header, after the type, header size and version.
        faults.tolerate(begin + 6, "file is truncated: the header gives " +
                                       std::to_string(stated_bytes) + " bytes of metafile, only " +
                                       std::to_string(end - begin) + " are there");
    } else if (stated_bytes < kHeaderBytes) {
        faults.tolerate(begin + 6, "metafile size in the header is " +
                                       std::to_string(stated_bytes) +
                                       " bytes, less than the header itself");
    } else {
        stated_end = begin + static_cast<std::size_t>(stated_bytes);
    }
    // Each of these two complaints is made once, as a header that is wrong for one record is
    // likely wrong for many.
    bool warned_of_size = false;
    bool warned_of_largest = false;
    // No input holds 2^56 bytes; the cap only keeps the product in range.
    const std::uint64_t counted = std::min<std::uint64_t>(bytes.size(), std::uint64_t{1} << 56);
    // One budget serves all bitmaps of the file: a fixed allowance plus a share for each input
    // byte, so a small file cannot ask for unlimited decoded pixels.
    dib::PixelBudget bitmaps(dib::kMaxPixels + kDecodedPixelsPerByte * counted);

    std::size_t pos = begin + kHeaderBytes;
    for (;;) {
        // Set on each turn, so every return below leaves it at the record where reading stopped,
        // be that META_EOF, a broken record or the end of the input.
        picture.eof_offset = pos;
        // Equality is enough: a record is accepted only if it fits in what is left, so pos never
        // passes end.
        if (pos == end) {
            faults.tolerate(pos, "the metafile ends without a META_EOF record");
            return picture;
        }
        // A record that cannot be read ends the records: there is no telling where the next
        // one starts.
        if (end - pos < kRecordHeaderBytes) {
            faults.tolerate(pos, "record header is truncated: needs 6 bytes, " +
                                     std::to_string(end - pos) + " are left in the metafile");
            return picture;
        }
        Reader head(bytes, pos, end, "the record header");
        const std::uint32_t size_words = head.u32("size");
        const auto function = static_cast<Function>(head.u16("function"));
        // A function and not a string, so that the name is built only when a message needs it.
        const auto name = [function] { return record_name(function); };
        // A size under three words does not even cover the record's own header, and a size of 0
        // would leave pos where it is and repeat the loop for ever.
        if (size_words < kMinRecordWords) {
            faults.tolerate(pos, name() + " record size is " + std::to_string(size_words) +
                                     " words, less than the minimum of 3");
            return picture;
        }
        const std::uint64_t record_bytes = std::uint64_t{size_words} * 2;
        if (record_bytes > end - pos) {
            faults.tolerate(pos, name() + " record of " + std::to_string(record_bytes) +
                                     " bytes runs past the end of the metafile (" +
                                     std::to_string(end - pos) + " bytes left)");
            return picture;
        }
        // The inner min keeps the difference from wrapping once pos is past the stated end. With a
        // stated end of 222, a 20-byte record at 210 has 12 bytes left and warns; one at 230 has 0
        // left. Reading goes on either way, as the bytes are there.
        if (!warned_of_size && record_bytes > stated_end - std::min(pos, stated_end)) {
            faults.tolerate(pos, name() + " record of " + std::to_string(record_bytes) +
                                     " bytes runs past the end of the metafile that the header "
                                     "gives (" +
                                     std::to_string(stated_end - std::min(pos, stated_end)) +
                                     " bytes left)");
            warned_of_size = true;
        }
        if (!warned_of_largest && size_words > header.max_record_words) {
            faults.tolerate(pos, name() + " record of " + std::to_string(size_words) +
                                     " words is larger than the largest record size " +
                                     std::to_string(header.max_record_words) +
                                     " given in the header");
            warned_of_largest = true;
        }
        const std::size_t record_end = pos + static_cast<std::size_t>(record_bytes);
        // The closing record is not added to the list. Its own size has been checked like any
        // other, and what follows it is only counted.
        if (function == Function::Eof) {
            picture.trailing_bytes = bytes.size() - record_end;
            return picture;
        }
        // Ends at this record's end, so a count inside the record cannot draw on the bytes of the
        // next one.
        Reader params = record_reader(bytes, pos + kRecordHeaderBytes, record_end, function);
        try {
            picture.records.push_back(
                Record{pos, function, body(function, params, size_words, bitmaps)});
        } catch (const dib::OverBudget& error) {
            // Not a fault of the file, so a warning even when strict.
            picture.warnings.push_back(
                {error.offset(), error.problem() + "; the rest of the file is skipped"});
            return picture;
        } catch (const Error& error) {
            // The records before this one are kept, and eof_offset names the one that failed.
            faults.tolerate(error);
            return picture;
        }
        // Moves by the size in the record and not by how much its body used, so unused bytes at a
        // record's end are passed over.
        pos = record_end;
    }
}

namespace {

// The logical box of what the records draw, ignoring any change of window between them.
class DrawnBox {
  public:
    // The measure is kept by reference and must outlive the box. It may be an empty function, in
    // which case texts count by their reference point alone.
    DrawnBox(const TextMeasure& measure, std::int16_t default_height)
        : measure_(measure), default_font_height_(default_height) {}

    // A point, and as far round it as the pen reaches when a shape is being added.
    void add(Point p) {
        // Sums are kept in 32 bits, so a point at the edge of the 16-bit range can still be
        // widened by the margin.
        x0_ = std::min<std::int32_t>(x0_, p.x - margin_);
        y0_ = std::min<std::int32_t>(y0_, p.y - margin_);
        x1_ = std::max<std::int32_t>(x1_, p.x + margin_);
        y1_ = std::max<std::int32_t>(y1_, p.y + margin_);
        empty_ = false;
    }
    // Two opposite corners are enough, and since each point is compared with both ends, a
    // rectangle with its sides swapped gives the same box.
    void add(const Rect& r) {
        add(Point{r.left, r.top});
        add(Point{r.right, r.bottom});
    }
    void add(const std::vector<Point>& points) {
        for (const Point p : points) add(p);
    }

    // Records must be fed in file order from the first, because the pen, font, alignment and
    // object slots carry over from one to the next. The caller keeps the current position between
    // calls. A state record changes only what later records are measured with and adds nothing to
    // the box.
    void add(const Record& record, Point& position) {
        std::visit(
            [&](const auto& body) {
                using T = std::decay_t<decltype(body)>;
                // Outlines reach half the pen's width beyond their points.
                margin_ = std::is_same_v<T, Polygon> || std::is_same_v<T, Polyline> ||
                                  std::is_same_v<T, PolyPolygon> || std::is_same_v<T, Ellipse> ||
                                  std::is_same_v<T, Rectangle> || std::is_same_v<T, RoundRect> ||
                                  std::is_same_v<T, Arc> || std::is_same_v<T, Pie> ||
                                  std::is_same_v<T, Chord> || std::is_same_v<T, LineTo>
                              ? pen_reach_
                              : 0;
                if constexpr (std::is_same_v<T, Polygon> || std::is_same_v<T, Polyline>) {
                    add(body.points);
                } else if constexpr (std::is_same_v<T, PolyPolygon>) {
                    for (const auto& polygon : body.polygons) add(polygon);
                } else if constexpr (std::is_same_v<T, Ellipse> || std::is_same_v<T, Rectangle> ||
                                     std::is_same_v<T, RoundRect> || std::is_same_v<T, Arc> ||
                                     std::is_same_v<T, Pie> || std::is_same_v<T, Chord>) {
                    // For arcs, pies and chords this is the box of the whole ellipse, so the
                    // result can be larger than the part that is drawn.
                    add(body.box);
                } else if constexpr (std::is_same_v<T, BitmapRecord>) {
                    add(body.dest);
                    // Held to the 16-bit range of a point: 30000 + 5000 gives 32767 and does not
                    // wrap round to a negative value. A negative size simply puts the far corner
                    // on the other side.
                    const auto far = [](int v) {
                        return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
                    };
                    add(Point{far(body.dest.x + body.dest_size.width),
                              far(body.dest.y + body.dest_size.height)});
                } else if constexpr (std::is_same_v<T, MoveTo>) {
                    // A move draws nothing, so its point is only remembered; the line that starts
                    // there adds it.
                    position = body.point;
                } else if constexpr (std::is_same_v<T, LineTo>) {
                    add(position);
                    add(body.point);
                    position = body.point;
                } else if constexpr (std::is_same_v<T, SetPixel>) {
                    add(body.point);
                } else if constexpr (std::is_same_v<T, FloodFill>) {
                    add(body.start);  // how far it spreads depends on what was drawn before
                } else if constexpr (std::is_same_v<T, TextOut> || std::is_same_v<T, ExtTextOut>) {
                    add_text(body.origin, body.bytes);
                } else if constexpr (std::is_same_v<T, CreateFont>) {
                    take_slot(body.font);
                } else if constexpr (std::is_same_v<T, CreatePen>) {
                    take_slot(body.pen);
                } else if constexpr (std::is_same_v<T, SelectObject>) {
                    // An index beyond the slots selects nothing, and the pen and font stay as they
                    // were. The same holds for a free slot or one that holds another kind of
                    // object.
                    if (body.index >= slots_.size()) return;
                    const Slot& slot = slots_[body.index].second;
                    if (const auto* font = std::get_if<LogFont>(&slot)) font_ = *font;
                    if (const auto* pen = std::get_if<LogPen>(&slot)) {
                        // A null pen draws no outline and reaches nowhere. Otherwise the half is a
                        // whole number, so a width of 7 reaches 3; the width is widened before abs
                        // so that -32768 has a positive counterpart.
                        pen_reach_ = pen->style() == PenStyle::Null
                                         ? 0
                                         : std::abs(static_cast<std::int32_t>(pen->width)) / 2;
                    }
                } else if constexpr (std::is_same_v<T, DeleteObject>) {
                    // Frees the slot for the next object. A selected font or pen was copied out,
                    // so it stays in use after its slot is emptied.
                    if (body.index < slots_.size()) slots_[body.index] = {false, Slot{}};
                } else if constexpr (std::is_same_v<T, SetTextAlign>) {
                    align_ = body.mode;
                } else if constexpr (std::is_same_v<T, SetMapMode>) {
                    // In the modes from LoMetric to Twips logical y grows upwards, which add_text
                    // needs to know to tell above from below.
                    y_up_ = body.mode >= static_cast<std::uint16_t>(MapMode::LoMetric) &&
                            body.mode <= static_cast<std::uint16_t>(MapMode::Twips);
                } else if (creates_object(record.function)) {
                    // Brushes, palettes, regions and the like are not needed here but must still
                    // take a slot. If a brush is made first and a pen second, selecting index 1
                    // finds the pen only because the brush holds 0.
                    take_slot(Slot{});
                }
            },
            record.body);
    }

    std::optional<Window> window(bool y_up) const {
        // A box without width or height cannot serve as a window: a lone horizontal line with a
        // pen of width 1 reaches 0 beyond its points and gives nothing.
        if (empty_ || x1_ == x0_ || y1_ == y0_) return std::nullopt;
        // With y upwards the window starts at the greatest y and its height is negative: a drawing
        // from 0 to 100 gives a y of 100 and a height of -100.
        if (y_up) return Window{x0_, y1_, x1_ - x0_, y0_ - y1_};
        return Window{x0_, y0_, x1_ - x0_, y1_ - y0_};
    }

  private:
    // Objects take the lowest free slot, as a player gives them; fonts and pens are kept.
    using Slot = std::variant<std::monostate, LogFont, LogPen>;
    // The order decides what later indices mean. With slots 0, 1 and 2 taken and 1 deleted, the
    // next object goes into 1 and the one after it into 3.
    void take_slot(Slot object) {
        for (auto& slot : slots_) {
            if (!slot.first) {
                slot = {true, std::move(object)};
                return;
            }
        }
        slots_.emplace_back(true, std::move(object));
    }

    // A text by the box its measured extent covers from its reference point, as its alignment
    // places it; by the point alone when it cannot be measured.
    void add_text(Point origin, const std::vector<std::uint8_t>& bytes) {
        // Before any font is selected the default LogFont stands in, as it does when the player
        // draws.
        LogFont font = font_.value_or(LogFont{});
        if (font.height == 0) font.height = default_font_height_;
        const auto size = measure_ ? measure_(font, bytes) : std::nullopt;
        if (!size) {
            add(origin);
            return;
        }
        double left = origin.x;
        if ((align_ & kAlignHorizontal) == kAlignRight) left -= size->width;
        if ((align_ & kAlignHorizontal) == kAlignCentre) left -= size->width / 2;
        // Top alignment is what remains when neither the bottom nor the baseline is asked for.
        // With an ascent of 12 and a descent of 4, above and below are 12 and 4 on the baseline,
        // 16 and 0 at the bottom, and 0 and 16 at the top.
        double above = size->ascent, below = size->descent;  // of the reference point
        if ((align_ & kAlignVertical) == kAlignBottom) {
            above = size->ascent + size->descent;
            below = 0;
        } else if ((align_ & kAlignVertical) != kAlignBaseline) {
            above = 0;
            below = size->ascent + size->descent;
        }
        // Turns above and below into logical y. For an origin at 100 and 12 above it, the edge is
        // at 88 when y grows downwards and at 112 when it grows upwards.
        const double down = y_up_ ? -1 : 1;
        // Clamped before the cast, because converting a double outside the target's range is
        // undefined.
        const auto at = [](double v) {
            return static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
        };
        add(Point{at(left), at(origin.y - down * above)});
        add(Point{at(left + size->width), at(origin.y + down * below)});
    }

    const TextMeasure& measure_;
    std::int16_t default_font_height_;
    std::vector<std::pair<bool, Slot>> slots_;  // taken, and the font or pen in it
    std::int32_t pen_reach_ = 0;                // half the selected pen's width, logical units
    // Set afresh for each record: the pen's reach for outlined shapes and lines, 0 for the rest,
    // so bitmaps, pixels and texts are not widened.
    std::int32_t margin_ = 0;
    // A copy and not a slot index, so that deleting or reusing the slot leaves the selection
    // alone.
    std::optional<LogFont> font_;
    std::uint16_t align_ = 0;
    bool y_up_ = false;
    bool empty_ = true;
    // The ends start at the opposite extremes, so the first point sets all four; until then empty_
    // keeps them from being used.
    std::int32_t x0_ = std::numeric_limits<std::int32_t>::max();
    std::int32_t y0_ = std::numeric_limits<std::int32_t>::max();
    std::int32_t x1_ = std::numeric_limits<std::int32_t>::min();
    std::int32_t y1_ = std::numeric_limits<std::int32_t>::min();
};

// Relies on the modes from LoMetric to Twips having consecutive values.
bool metric(std::uint16_t mode) {
    return mode >= static_cast<std::uint16_t>(MapMode::LoMetric) &&
           mode <= static_cast<std::uint16_t>(MapMode::Twips);
}

// The mapping mode in force at the first drawing record.
std::uint16_t first_map_mode(const Metafile& picture) {
    // Text mode holds until a record says otherwise. Of several changes before the first drawing
    // the last one counts, and changes after it are ignored.
    std::uint16_t mode = static_cast<std::uint16_t>(MapMode::Text);
    for (const auto& record : picture.records) {
        if (const auto* m = std::get_if<SetMapMode>(&record.body)) {
            mode = m->mode;
        } else if (is_drawing(record.body)) {
            break;
        }
    }
    return mode;
}

}  // namespace

// The placeable bounds give a first window, which a window extent set before the first drawing
// resizes and a window origin moves. The last of each counts. An origin alone does not make a
// window, so such a file is framed by its drawing. Nullopt means that the drawing has no area
// either.
std::optional<Window> picture_window(const Metafile& picture, const TextMeasure& measure) {
    std::optional<Window> window;
    std::optional<Point> origin;
    if (picture.placeable) {
        const Rect& b = picture.placeable->bounds;
        // The differences keep their sign, so bounds given the other way round yield a negative
        // width or height.
        window = Window{b.left, b.top, b.right - b.left, b.bottom - b.top};
    }
    for (const auto& record : picture.records) {
        if (const auto* o = std::get_if<SetWindowOrg>(&record.body)) {
            origin = o->origin;
        } else if (const auto* e = std::get_if<SetWindowExt>(&record.body)) {
            if (!window) window = Window{};
            window->width = e->extent.width;
            window->height = e->extent.height;
        } else if (is_drawing(record.body)) {
            break;
        }
    }
    // Applied after the loop because the origin may come before or after the extent in the file.
    if (window && origin) {
        window->x = origin->x;
        window->y = origin->y;
    }
    if (!window) {
        // A file that never says its window is framed by what it draws, as peers show it.
        DrawnBox box(measure, default_font_height(picture));
        Point position;
        for (const auto& record : picture.records) box.add(record, position);
        window = box.window(metric(first_map_mode(picture)));
    }
    return window;
}

// Passes over the placeable bounds and any window in the file. The sizes are positive and y starts
// at the least value in every mapping mode, unlike the box picture_window falls back on.
std::optional<Window> drawn_box(const Metafile& picture, const TextMeasure& measure) {
    DrawnBox box(measure, default_font_height(picture));
    Point position;
    for (const auto& record : picture.records) box.add(record, position);
    return box.window(false);
}

namespace {

// Whether the records set a window extent before they first draw.
bool sets_window(const Metafile& picture) {
    for (const auto& record : picture.records) {
        if (std::holds_alternative<SetWindowExt>(record.body)) return true;
        if (is_drawing(record.body)) return false;
    }
    return false;
}

}  // namespace

// Looks at the mapping mode and never at the inch the placeable header gives; default_font_height
// and natural_size try that one first. The metric modes count tenths and hundredths of a
// millimetre, so an inch of 25.4 mm is 254 or 2540 units.
double units_per_inch(const Metafile& picture) {
    switch (static_cast<MapMode>(first_map_mode(picture))) {
        case MapMode::LoMetric:
            return 254;
        case MapMode::HiMetric:
            return 2540;
        case MapMode::LoEnglish:
            return 100;
        case MapMode::HiEnglish:
            return 1000;
        case MapMode::Twips:
            return 1440;
        default:
            // A logical unit of the other modes is a device pixel until a window says
            // otherwise; a file that gives neither a placeable header nor a window says nothing
            // of its device, which is taken to be of 72 pixels an inch, as libwmf takes it.
            return picture.placeable || sets_window(picture) ? 1440 : 72;
    }
}

// Twelve points in logical units: 1440 units an inch give 240, and 72 give 12. The lower bound of
// 1 matters, because a height of 0 would again mean that no height was given.
std::int16_t default_font_height(const Metafile& picture) {
    const double inch = picture.placeable && picture.placeable->units_per_inch != 0
                            ? picture.placeable->units_per_inch
                            : units_per_inch(picture);
    return static_cast<std::int16_t>(std::clamp(std::round(inch * 12 / 72), 1.0, 32767.0));
}

// Without a placeable header that states its inch, the size comes from picture_window and the
// mapping mode. Bounds of 2880 by 1440 at 1440 units an inch and 96 dpi make 192 by 96 pixels. If
// neither way gives a size, both sides stay 0 and the result is nullopt.
std::optional<PixelSize> natural_size(const Metafile& picture, double dpi,
                                      const TextMeasure& measure) {
    double width = 0;
    double height = 0;
    if (picture.placeable && picture.placeable->units_per_inch != 0) {
        const Rect& b = picture.placeable->bounds;
        const double scale = dpi / picture.placeable->units_per_inch;
        width = std::abs(static_cast<double>(b.right) - b.left) * scale;
        height = std::abs(static_cast<double>(b.bottom) - b.top) * scale;
    } else if (const auto window = picture_window(picture, measure)) {
        const double scale = dpi / units_per_inch(picture);
        width = std::abs(static_cast<double>(window->width)) * scale;
        height = std::abs(static_cast<double>(window->height)) * scale;
    }
    const double rounded_width = std::round(width);
    const double rounded_height = std::round(height);
    // Written as a negation so that a NaN, for which each comparison is false, is turned away too.
    // A picture that rounds to less than a pixel on either side has no size.
    if (!(rounded_width >= 1 && rounded_height >= 1)) return std::nullopt;
    const double limit = std::numeric_limits<int>::max();
    // Checked before the casts, since a double beyond the range of int has no defined conversion.
    if (rounded_width > limit || rounded_height > limit) return std::nullopt;
    return PixelSize{static_cast<int>(rounded_width), static_cast<int>(rounded_height)};
}

}  // namespace forms::metafile
