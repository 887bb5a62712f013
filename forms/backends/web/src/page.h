// The calls into the page's side of the backend (js/page.js and the files it uses): one per thing
// the page keeps. Controls are known there by number.
#pragma once

#include <cstddef>
#include <string>

namespace forms::web::page {

// A control's element; `group`: the option buttons of one container share it (-1: none).
void create(int id, const std::string& name, const char* kind, int parent, int group);
void place(int id, double x, double y, double width, double height);
void caption(int id, const std::string& text);
void font(int id, const std::string& family, double points, int weight, bool italic, bool underline,
          bool strikethrough);
enum class Colouring { Back = 0, Fore = 1 };
void colour(int id, Colouring which, long rgb);  // 0xRRGGBB, or -1 for the kind's default
void visible(int id, bool shown);
void enabled(int id, bool on);
void checked(int id, int state);  // 0 clear, 1 set, 2 grayed
void range(int id, int min, int max, int value);
// A scroll bar's parts as the runtime lays them out (placement.h), in pixels: the track follows
// the left arrow, and the thumb's left edge is measured from the track's start.
void scroll_bar_parts(int id, int arrow, int track_width, int thumb_left, int thumb_width);
void text(int id, const std::string& text);
void text_capacity(int id, std::size_t bytes);  // of UTF-8
void label_style(int id, int alignment, bool border);
void picture_border(int id, bool border);
void image_border(int id, bool border);  // a one-pixel black frame over the picture's edge
void show(int id);
void focus(int id);
void held(int id, bool down);       // shown pressed while a key holds it down
void timer(int id, long interval);  // counts afresh from now; 0 stops it
void beep();
void report(const std::string& title, const std::string& message);
void end(bool closed);

}  // namespace forms::web::page
