// Runs the built wmf2png tool on files written by the test and checks its output and status.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "pixels.h"
#include "wmf_writer.h"

// Drives the built converter as a separate process and judges it by exit status, captured output
// and the PNG it leaves. A test builds metafile bytes with WmfWriter, in some cases damages them
// at known offsets, writes them into the fixture's folder and starts the tool through run or
// shell; both end in spawn, which waits and returns a Run. The PNG is then read back with cairo.
// Status 0 covers success with warnings, 1 failed input or output, 2 wrong usage. The last test
// starts no process: it reads the fixture pictures itself and checks which record functions they
// hold.
extern char** environ;

namespace {

using namespace wmf_test;
namespace fs = std::filesystem;

// Gives a test a folder of its own, so that fixed names such as red.wmf cannot clash between tests
// run at the same time.
class Wmf2Png : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a mutable string; dir_ takes the finished
        // name only after it succeeds. A failed assertion in SetUp keeps the test body from
        // running.
        std::string pattern = (fs::temp_directory_path() / "wmf2png-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool is started on the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // What is known of a finished process: its exit status, or -1 if it did not exit normally, and
    // all it wrote to the two output streams.
    struct Run {
        int status;
        std::string err;
        std::string out;
    };

    Run run(std::vector<std::string> args) {
        // posix_spawn does not search PATH, and spawn runs argv[0], so the tool's path goes first
        // and has to name the file itself.
        args.insert(args.begin(), WMF2PNG_PATH);
        return spawn(std::move(args));
    }

    // A shell script, for limits, redirections and names relative to the test's folder: in
    // it, $1 is the tool and the working directory is the folder.
    Run shell(const std::string& script) {
        // The words after the script become $0, $1 and $2: "sh", the tool and the folder. The cd
        // happens before the tool is started, so WMF2PNG_PATH has to be absolute for these runs.
        return spawn(
            {"/bin/sh", "-c", "cd \"$2\" && " + script, "sh", WMF2PNG_PATH, dir_.string()});
    }

    Run spawn(std::vector<std::string> args) {
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay unchanged until posix_spawn has
        // returned. The null pointer appended below ends the list.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Both captures lie in the test's folder and therefore show up when a test lists it.
        const std::string err_path = (dir_ / "stderr.txt").string();
        const std::string out_path = (dir_ / "stdout.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Truncating on open makes a Run hold the output of its own process alone when one test
        // runs the tool several times. Standard input is not redirected, so the child inherits the
        // test's unless a script says otherwise.
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        int status = 0;
        // Waiting comes before slurp, so that the captures are complete when they are read.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "the tool did not exit normally";
        const auto slurp = [](const std::string& path) {
            std::ifstream in(path);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // -1 matches none of the statuses the tests expect, so a tool killed by a signal fails
        // those comparisons too.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(err_path), slurp(out_path)};
    }

    fs::path dir_;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> slurp_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The box is one inch by half an inch at 1440 units per inch, and the rectangle fills it without
// an outline, so the whole picture is red. The text parameters are the byte count 2, 'h' and 'i'
// in one word, then y and x. Adding or resizing a record here shifts the byte offsets that
// WarnsOfFaultsAndPlaysWhatItCan patches and expects in messages.
std::vector<std::uint8_t> red_picture() {
    return WmfWriter()
        .placeable(0, 0, 1440, 720, 1440)
        .use_pen(kPsNull, 0, 0)
        .use_brush(kBsSolid, rgb(255, 0, 0))
        .rectangle(0, 0, 1440, 720)
        .record(kTextOut, {2, 'h' | ('i' << 8), 0, 0})
        .bytes();
}

TEST_F(Wmf2Png, WritesAPngOfTheRequestedSize) {
    const auto in = write("red.wmf", red_picture());
    const auto out = dir_ / "red.png";
    const Run r = run({"--text=skip", in.string(), out.string(), "30x20"});
    ASSERT_EQ(r.status, 0) << r.err;
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 30);
    EXPECT_EQ(cairo_image_surface_get_height(png), 20);
    // The picture is 2:1 but 30x20 is 3:2. Red at the centre and in the last corner shows that it
    // is stretched to fill the image, with no empty margin.
    check_pixel(png, is(15, 10, 0xFF0000));
    check_pixel(png, is(29, 19, 0xFF0000));
    cairo_surface_destroy(png);
    // What was skipped goes to stderr, nothing to stdout.
    EXPECT_NE(r.err.find("red.wmf: skipped 1 x META_TEXTOUT"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The text is drawn unless asked otherwise; what a file could not play is said per file.
TEST_F(Wmf2Png, DrawsTextUnlessToldToSkipIt) {
    // The box of 40 x 20 units at 96 per inch gives 40 x 20 pixels, the area that inked scans. The
    // transparent background mode keeps a text background from being counted as ink.
    const auto text = WmfWriter()
                          .placeable(0, 0, 40, 20, 96)
                          .bk_mode(kTransparent)
                          .record(kTextOut, {2, 'H' | ('H' << 8), 2, 2})
                          .record(kEscape, {0x1013, 2, 0})  // PostScript, which is not drawn
                          .bytes();
    const auto in = write("text.wmf", text);
    const auto out = dir_ / "text.png";
    // Counts the pixels that are more than half opaque, so faint antialiased edges are left out.
    // It reads the file anew at each call, and so sees the result of the latest run.
    const auto inked = [&] {
        cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
        EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        int count = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) count += alpha_of(pixel(png, x, y)) > 0x80 ? 1 : 0;
        }
        cairo_surface_destroy(png);
        return count;
    };
    Run r = run({in.string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(inked(), 10);
    EXPECT_EQ(r.err.find("META_TEXTOUT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("text.wmf: skipped 1 x META_ESCAPE (POSTSCRIPT_PASSTHROUGH)"),
              std::string::npos)
        << r.err;

    // The same output name is used again, so a count of 0 also shows that the first picture was
    // replaced.
    r = run({"--text=skip", in.string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(inked(), 0);
    EXPECT_NE(r.err.find("text.wmf: skipped 1 x META_TEXTOUT"), std::string::npos) << r.err;

    // An unknown value of a known option is reported as wrong usage, status 2, and not as a failed
    // conversion.
    r = run({"--text=maybe", in.string(), out.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option --text=maybe"), std::string::npos) << r.err;
}

TEST_F(Wmf2Png, DefaultsToTheNaturalSizeAt96Dpi) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> picture;
        int width;
        int height;
    };
    // Worked sizes: 450 and 1050 units at 1440 per inch are 30 and 70 pixels at 96 dpi. The
    // rectangle spans 720 x 360 units, at 72 per inch 10 x 5 inches, so 960 x 480. For the last
    // case the factor is 4096 / 9600, which turns 2400 into 1024.
    const std::vector<Case> cases = {
        {"an inch by half an inch", red_picture(), 96, 48},
        {"a plain file's window extent at 1440 units per inch",
         WmfWriter().window_ext(450, 1050).bytes(), 30, 70},
        {"a plain file without a window: what it draws, at 72 units per inch",
         WmfWriter().rectangle(100, 100, 820, 460).bytes(), 960, 480},
        // 100 x 25 inches is 9600 x 2400 pixels: scaled down to fit 4096.
        {"too large, scaled to fit", WmfWriter().placeable(0, 0, 10000, 2500, 100).bytes(), 4096,
         1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = write("in.wmf", c.picture);
        const auto out = dir_ / "natural.png";
        const Run r = run({in.string(), out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(png), c.height);
        cairo_surface_destroy(png);
    }
}

// What real files get wrong is a warning and the picture is played; a record that cannot be read
// stops the play there, with its offset.
TEST_F(Wmf2Png, WarnsOfFaultsAndPlaysWhatItCan) {
    // red_picture(): pen at 40, brush at 64, the rectangle at 86, text at 100, the end at 114.
    struct Case {
        const char* name;
        // Edits the finished bytes, after the writer has computed sizes and checksum, so those
        // fields are not brought back into line.
        std::function<void(std::vector<std::uint8_t>&)> fault;
        const char* warning;
        bool red;  // whether the rectangle is drawn
    };
    // The size field is at byte 28, three words into the standard header that starts at 22, and
    // counts 16-bit words. 41 words are 82 bytes, ending at 104, so the text record at 100 has 4
    // bytes left. A record size of 20 words is 40 bytes, while the file ends at 120.
    const std::vector<Case> cases = {
        {"wrong checksum", [](auto& b) { b[20] ^= 0x10; }, "placeable header checksum is 0x", true},
        {"header size beyond the file", [](auto& b) { put32(b, 28, 100); },
         "file is truncated: the header gives 200 bytes of metafile, only 98 are there, at byte 28",
         true},
        {"header size short of the records", [](auto& b) { put32(b, 28, 41); },
         "META_TEXTOUT record of 14 bytes runs past the end of the metafile that the header gives "
         "(4 bytes left), at byte 100",
         true},
        {"no end record",
         [](auto& b) {
             // Cuts off the six-byte end record and sets the size to the (114 - 22) / 2 = 46 words
             // that remain. Without the second step the file would count as truncated instead.
             b.resize(114);
             put32(b, 28, (114 - 22) / 2);
         },
         "the metafile ends without a META_EOF record, at byte 114", true},
        {"first record claims one word", [](auto& b) { put32(b, 40, 1); },
         "META_CREATEPENINDIRECT record size is 1 words, less than the minimum of 3, at byte 40",
         false},
        {"a record overruns the file", [](auto& b) { put32(b, 100, 20); },
         "META_TEXTOUT record of 40 bytes runs past the end of the metafile (20 bytes left), at "
         "byte 100",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = red_picture();
        c.fault(bytes);
        const auto in = write("faulty.wmf", bytes);
        const auto out = dir_ / "faulty.png";
        // Removes the PNG of the case before, which could otherwise pass for the output of this
        // one.
        fs::remove(out);
        // With the text skipped, the checked pixel depends on the rectangle alone.
        const Run r = run({"--text=skip", in.string(), out.string(), "30x20"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("faulty.wmf: warning: " + std::string(c.warning)), std::string::npos)
            << r.err;
        cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        // When the very first record is unreadable the play stops before the rectangle, yet a PNG
        // is still written and the status is 0; its pixel must then be clear.
        if (c.red) {
            check_pixel(png, is(15, 10, 0xFF0000));
        } else {
            check_pixel(png, clear(15, 10));
        }
        cairo_surface_destroy(png);
    }
}

TEST_F(Wmf2Png, FailsWithAMessageOnBadInput) {
    auto broken = red_picture();
    // The version is the third word of the standard header: 22 + 4 = 26, the offset the message
    // must give.
    put16(broken, 26, 0x0200);  // a version no reader knows: nothing can be played
    const auto bad = write("broken.wmf", broken);
    const auto good = write("red.wmf", red_picture());
    // One byte more than 4 MiB, to test just past the limit.
    const auto huge = write("huge.wmf", std::vector<std::uint8_t>((4u << 20) + 1, 0));
    // One unit at 1440 per inch is 96 / 1440, about 0.07 of a pixel.
    const auto sizeless = write(
        "sizeless.wmf", WmfWriter().placeable(0, 0, 1, 1, 1440).rectangle(0, 0, 1, 1).bytes());
    const auto out = (dir_ / "out.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // The size cases separate two messages: text that does not have the form, such as "10x10x",
    // and a well-formed size out of range, such as "0x10" (width 0) or 4097, one above the largest
    // side.
    const std::vector<Case> cases = {
        {"unknown version",
         {bad.string(), out},
         1,
         "broken.wmf: metafile version is 0x0200, expected 0x0300 or 0x0100, at byte 26"},
        {"missing file",
         {(dir_ / "none.wmf").string(), out},
         1,
         "cannot open " + (dir_ / "none.wmf").string() + ": No such file or directory"},
        {"a folder to read", {dir_.string(), out}, 1, dir_.string() + " is a directory"},
        {"a folder to write", {good.string(), dir_.string()}, 1, dir_.string() + " is a directory"},
        {"too large a file", {huge.string(), out}, 1, "larger than 4 MiB"},
        {"no size known", {sizeless.string(), out}, 1, "gives no size of a pixel or more"},
        {"size not a size", {good.string(), out, "big"}, 1, "is not WIDTHxHEIGHT"},
        {"size with junk", {good.string(), out, "10x10x"}, 1, "is not WIDTHxHEIGHT"},
        {"zero size", {good.string(), out, "0x10"}, 1, "is outside"},
        {"too large a size", {good.string(), out, "4097x10"}, 1, "is outside"},
        {"unwritable output",
         {good.string(), (dir_ / "no" / "dir.png").string()},
         1,
         "cannot write " + (dir_ / "no" / "dir.png").string() + ": No such file or directory"},
        {"no arguments", {}, 2, "usage: wmf2png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the name first ties the check below to this case: a failure must leave no
        // output.
        fs::remove(out);
        const Run r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// The PNG takes the output's name only once it is whole: a write that fails (here past the
// file size limit) leaves the file that was there as it was, and says why.
TEST_F(Wmf2Png, AFailedWriteLeavesTheOldFileWhole) {
    write("red.wmf", red_picture());
    // A normal run makes the older file that the failing run must not touch.
    ASSERT_EQ(run({(dir_ / "red.wmf").string(), (dir_ / "red.png").string(), "30x20"}).status, 0);
    const auto before = slurp_bytes(dir_ / "red.png");
    ASSERT_LT(before.size(), 1024u);
    // 2000 x 2000 pixels of red do not fit in one 1024-byte block.
    const Run r = shell("ulimit -f 1 && exec \"$1\" red.wmf red.png 2000x2000");
    // Passing the file size limit raises SIGXFSZ, which by default kills the process. The test
    // asks for a normal exit with status 1 and the system's text for EFBIG instead.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write red.png: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(slurp_bytes(dir_ / "red.png"), before);
    // Nothing is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // The two text files are the captures made by spawn; any further name would be a leftover of
    // the failed write.
    EXPECT_EQ(names, (std::vector<std::string>{"red.png", "red.wmf", "stderr.txt", "stdout.txt"}));
}

TEST_F(Wmf2Png, RefusesAnOutputThatIsASymbolicLink) {
    const auto in = write("red.wmf", red_picture());
    // The target exists and has known contents, so writing through the link would show as a
    // change.
    const auto target = write("elsewhere.png", {'o', 'l', 'd'});
    fs::create_symlink(target, dir_ / "link.png");
    const Run r = run({in.string(), (dir_ / "link.png").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("link.png is a symbolic link"), std::string::npos) << r.err;
    // The link must not be replaced by a regular file either.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    EXPECT_EQ(slurp_bytes(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// A regular file that was there is replaced; the new one is made as any new file would be.
TEST_F(Wmf2Png, ReplacesAnOlderOutput) {
    const auto in = write("red.wmf", red_picture());
    // The old contents are no PNG, so reading the result as one shows that they were replaced.
    const auto out = write("red.png", std::vector<std::uint8_t>(100000, 'x'));
    // Setting the umask in the script makes the expected mode independent of the environment the
    // tests run in.
    const Run r = shell("umask 022 && exec \"$1\" red.wmf red.png 30x20");
    ASSERT_EQ(r.status, 0) << r.err;
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(png);
    // This is 0644, which is 0666 less the umask 022. An output that kept the 0600 of a private
    // temporary file would fail here.
    EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read | fs::perms::others_read);
}

// "-" is standard input or output, and "--" ends the options, so that a name may begin with "-".
TEST_F(Wmf2Png, ReadsAndWritesTheStandardStreams) {
    write("red.wmf", red_picture());
    Run r = shell("\"$1\" - - 30x20 <red.wmf >piped.png");
    ASSERT_EQ(r.status, 0) << r.err;
    cairo_surface_t* png = cairo_image_surface_create_from_png((dir_ / "piped.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 30);
    check_pixel(png, is(15, 10, 0xFF0000));
    cairo_surface_destroy(png);

    // Piped input has no file name, so the message has to call it "standard input".
    write("junk.wmf", {'j', 'u', 'n', 'k'});
    r = shell("\"$1\" - out.png <junk.wmf");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("wmf2png: standard input: "), std::string::npos) << r.err;

    // No PNG onto a terminal (script gives the tool one, and shows what it writes there).
    r = shell("script -qec \"'$1' red.wmf - 30x20\" /dev/null </dev/null");
    // Under script the tool's error stream is the terminal too, so its message arrives in r.out,
    // not r.err; the -e option passes its status on.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("wmf2png: standard output is a terminal"), std::string::npos) << r.out;
    // The hex escape ends at 89 because P is not a hex digit.
    EXPECT_EQ(r.out.find("\x89PNG"), std::string::npos);

    r = shell("\"$1\" -- red.wmf -dash.png 30x20");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "-dash.png"));
    r = shell("\"$1\" red.wmf -dash.png 30x20");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option -dash.png"), std::string::npos) << r.err;
}

TEST_F(Wmf2Png, SaysItsHelpAndVersionOnStandardOutput) {
    Run r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match at the start alone, so this tests a prefix.
    EXPECT_EQ(r.out.rfind("usage: wmf2png ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--text=skip"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("wmf2png (", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(") 1.00\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    // Help that cannot be written is a failure.
    r = shell("\"$1\" --help >/dev/full");
    // On Linux, writes to /dev/full fail for lack of space, so the tool has to notice the error
    // before it exits.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
}

}  // namespace

// Does not descend into subfolders, and compares the extension with case, so "A.WMF" is left out.
// Directory order is unspecified; sorting keeps runs repeatable. A folder that does not exist
// makes the iterator throw.
std::vector<fs::path> pictures_in(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".wmf") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// "Skipped" means the picture may differ from the file's: the fixtures, one a family of records
// written by wmfgen, and the hand-made seeds draw every record they hold.
TEST_F(Wmf2Png, SkipsNoRecordOfTheFixturesOrTheSeeds) {
    auto pictures = pictures_in(FIXTURES_DIR);
    // Stops here, as the loop below would pass without testing much if the folder were nearly
    // empty.
    ASSERT_GE(pictures.size(), 10u) << "the fixtures are missing from " << FIXTURES_DIR;
    const auto seeds = pictures_in(CORPUS_DIR);
    pictures.insert(pictures.end(), seeds.begin(), seeds.end());
    for (const fs::path& picture : pictures) {
        SCOPED_TRACE(picture.filename().string());
        // Run without --text=skip, since that option itself makes the tool report skipped text.
        const Run r = run({picture.string(), (dir_ / "out.png").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
    }
}

// The fixtures hold every record the player draws or keeps state by; wmfgen writes each.
TEST(MetafileFixtures, HoldEveryRecordThePlayerPlays) {
    namespace mf = forms::metafile;
    // Collects the function numbers over all fixtures together, so a record need be in just one of
    // them.
    std::set<std::uint16_t> held;
    for (const fs::path& picture : pictures_in(FIXTURES_DIR)) {
        const auto bytes = slurp_bytes(picture);
        for (const auto& record : mf::read(bytes, mf::Strictness::Strict).records) {
            held.insert(static_cast<std::uint16_t>(record.function));
        }
    }
    // Every function of the format but the end record and the two bitmap objects no record
    // selects; the escapes they hold are those that draw nothing.
    const std::uint16_t expected[] = {
        0x0035, 0x0037, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0107, 0x0108, 0x0127,
        0x0139, 0x0142, 0x0201, 0x0209, 0x020A, 0x020B, 0x020C, 0x020D, 0x020E, 0x020F,
        0x0211, 0x0213, 0x0214, 0x0220, 0x0228, 0x0231, 0x0234, 0x0324, 0x0325, 0x0410,
        0x0412, 0x0415, 0x0416, 0x0418, 0x041B, 0x041F, 0x0429, 0x0436, 0x0521, 0x0538,
        0x061C, 0x061D, 0x0626, 0x06FF, 0x0817, 0x081A, 0x0830, 0x0922, 0x0940, 0x0A32,
        0x0B23, 0x0B41, 0x0D33, 0x0F43, 0x001E, 0x012A, 0x012B, 0x012C, 0x012D, 0x012E,
        0x01F0, 0x00F7, 0x01F9, 0x02FA, 0x02FB, 0x02FC, 0x0419, 0x0548, 0x0149};
    // The check goes one way: functions held beyond the list do not fail it. EXPECT lets one run
    // name all that are missing.
    for (const std::uint16_t function : expected) {
        EXPECT_TRUE(held.contains(function))
            << "no fixture holds " << mf::record_name(static_cast<mf::Function>(function));
    }
}
