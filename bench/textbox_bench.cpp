// Typing into the real window's text box when it holds all it can: the CPU one key costs (the
// key's handling and the repaint), for one long line and for many short ones. Beside it, FLTK's
// editor alone with the same wrapping, at the same size and at 1 MiB, where there is no limit.
// Needs a display: make bench runs it under xvfb-run.
// The runtime's headers come first: FLTK's bring in Xlib, whose True and False are macros.
// clang-format off
#include "forms/fltk/backend.h"
#include "forms/runtime.h"
#include "forms/schema.h"
#include "project.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <benchmark/benchmark.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

Fl_Text_Editor* sample_box = nullptr;
Fl_Text_Editor* alone_box = nullptr;

Fl_Text_Editor* find_editor(Fl_Widget* widget) {
    if (auto* editor = dynamic_cast<Fl_Text_Editor*>(widget)) return editor;
    if (Fl_Group* group = widget->as_group()) {
        for (int i = 0; i < group->children(); ++i) {
            if (Fl_Text_Editor* editor = find_editor(group->child(i))) return editor;
        }
    }
    return nullptr;
}

// `bytes` of text: one line, or lines of 60 bytes.
std::string text_of(std::size_t bytes, bool many_lines) {
    std::string text(bytes, 'x');
    for (std::size_t i = 6; i < bytes; i += 7) text[i] = ' ';
    if (many_lines) {
        for (std::size_t i = 59; i < bytes; i += 60) text[i] = '\n';
    }
    return text;
}

void press(Fl_Text_Editor* editor, int key, const char* text) {
    Fl::e_keysym = key;
    Fl::e_state = 0;
    Fl::e_text = const_cast<char*>(text);
    Fl::e_length = static_cast<int>(std::char_traits<char>::length(text));
    Fl::handle(FL_KEYBOARD, editor->window());
    Fl::flush();
}

// Each iteration is one key: a letter, then BackSpace, and so on, at the end of the text.
void type_at(benchmark::State& state, Fl_Text_Editor* editor, std::size_t bytes, bool many) {
    const std::string text = text_of(bytes, many);
    editor->buffer()->text(text.c_str());
    editor->take_focus();
    editor->insert_position(editor->buffer()->length());
    editor->show_insert_position();
    Fl::flush();
    const int start = editor->buffer()->length();
    bool letter = true;
    for (auto _ : state) {
        if (letter) {
            press(editor, 'a', "a");
        } else {
            press(editor, FL_BackSpace, "\b");
        }
        letter = !letter;
    }
    if (editor->buffer()->length() != start + (letter ? 0 : 1)) {
        state.SkipWithError("the keys did not type");
    }
}

constexpr std::size_t kFull = forms::kTextBoxCapacity - 1;  // a letter fills it
constexpr std::size_t kMiB = 1024 * 1024;

void SampleBox_OneLine(benchmark::State& s) { type_at(s, sample_box, kFull, false); }
void SampleBox_ManyLines(benchmark::State& s) { type_at(s, sample_box, kFull, true); }
void FltkAlone_OneLine(benchmark::State& s) { type_at(s, alone_box, kFull, false); }
void FltkAlone_ManyLines(benchmark::State& s) { type_at(s, alone_box, kFull, true); }
void FltkAlone_OneLine_1MiB(benchmark::State& s) { type_at(s, alone_box, kMiB, false); }
void FltkAlone_ManyLines_1MiB(benchmark::State& s) { type_at(s, alone_box, kMiB, true); }

BENCHMARK(SampleBox_OneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(SampleBox_ManyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(FltkAlone_OneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(FltkAlone_ManyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(FltkAlone_OneLine_1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(FltkAlone_ManyLines_1MiB)->Unit(benchmark::kMillisecond);

void run_benchmarks(void*) {
    Fl_Window* window = Fl::first_window();
    sample_box = window != nullptr ? find_editor(window) : nullptr;
    if (sample_box == nullptr) {
        std::fprintf(stderr, "the window has no text box\n");
        std::exit(1);
    }
    // FLTK's editor as the text box has it: same size, font and wrapping, in a window of its own.
    auto alone_window = std::make_unique<Fl_Double_Window>(sample_box->w() + 20,
                                                           sample_box->h() + 20, "FLTK alone");
    Fl_Text_Buffer buffer;
    alone_box = new Fl_Text_Editor(10, 10, sample_box->w(), sample_box->h());
    alone_box->textfont(sample_box->textfont());
    alone_box->textsize(sample_box->textsize());
    alone_box->buffer(&buffer);
    alone_box->wrap_mode(Fl_Text_Display::WRAP_AT_PIXEL, sample_box->w() - 4 - 6 - 16);
    alone_window->end();
    alone_window->show();
    Fl::flush();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        forms::fltk::FltkBackend backend("Sample");
        forms::Runtime runtime(sample::project(), backend);
        Fl::add_timeout(0.2, run_benchmarks);
        return runtime.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
