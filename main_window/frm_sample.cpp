#include "frm_sample.h"

#include "forms/errors.h"
#include "frm_sample_definition.h"

namespace sample {

using forms::Prop;

namespace {
constexpr forms::Colour black{0x00000000};
constexpr forms::Colour blue{0x00FF0000};
constexpr forms::Colour green{0x0000FF00};
constexpr forms::Colour red{0x000000FF};

// Each tick moves the ball by this fraction of the box's inner height.
constexpr double steps_per_height = 50;
}  // namespace

std::string_view frm_sample_definition() { return main_window::definitions::files()[0].text(); }

void FrmSample::Form_Load() {
    // Selecting "Blue" runs optBlue_Click inside this write.
    control("optBlue").set(Prop::Value, forms::True);
    frmSample().set(Prop::BackColor, blue);

    // The ball rests on the box's inner bottom edge, ready to move up.
    const double ball_height = control("shpBall").get_single(Prop::Height);
    const double inner_height = control("picBall").get_single(Prop::ScaleHeight);
    intBallTop = forms::to_integer(forms::checked(inner_height - ball_height));
    control("shpBall").set(Prop::Top, forms::to_single(intBallTop));
    intBallDirection = -1;
}

void FrmSample::paint_background(forms::Colour colour) const {
    // The colour goes to the program-wide window, not to whichever form raised the event.
    frmSample().set(Prop::BackColor, colour);
}

void FrmSample::optBlack_Click() { paint_background(black); }
void FrmSample::optBlue_Click() { paint_background(blue); }
void FrmSample::optGreen_Click() { paint_background(green); }
void FrmSample::optRed_Click() { paint_background(red); }

void FrmSample::cmdBall_Click() {
    if (control("timBall").get_boolean(Prop::Enabled) == forms::True) {
        control("timBall").set(Prop::Enabled, forms::False);
        control("cmdBall").set(Prop::Caption, std::string("Start"));
    } else {
        control("timBall").set(Prop::Enabled, forms::True);
        control("cmdBall").set(Prop::Caption, std::string("Stop"));
    }
}

void FrmSample::timBall_Timer() {
    const double inner_height = control("picBall").get_single(Prop::ScaleHeight);
    // Product, quotient, sum, all in double precision.
    const double next =
        forms::checked(intBallDirection * inner_height / steps_per_height + intBallTop);
    intBallTop = forms::to_integer(next);

    if (intBallTop < 0) {
        beep();
        intBallTop = 0;
        intBallDirection = 1;
    } else {
        const double scale_height = control("picBall").get_single(Prop::ScaleHeight);
        const double ball_height = control("shpBall").get_single(Prop::Height);
        const forms::Single bottom = forms::to_single(forms::checked(scale_height - ball_height));
        if (intBallTop > bottom) {
            beep();
            const double height_again = control("shpBall").get_single(Prop::Height);
            const double scale_again = control("picBall").get_single(Prop::ScaleHeight);
            intBallTop = forms::to_integer(forms::checked(scale_again - height_again));
            intBallDirection = -1;
        }
    }
    control("shpBall").set(Prop::Top, forms::to_single(intBallTop));
}

void FrmSample::show_pick() const {
    const forms::Integer value = control("hsbPick").get_integer(Prop::Value);
    control("lblPick").set(Prop::Caption, forms::number_to_text(value));
}

void FrmSample::hsbPick_Change() { show_pick(); }
void FrmSample::hsbPick_Scroll() { show_pick(); }

void FrmSample::show_toy(std::string_view check_box, std::string_view image) const {
    // Only a checked box shows its picture; a grayed one hides it like a clear one.
    const forms::Integer state = control(check_box).get_integer(Prop::Value);
    control(image).set(Prop::Visible, state == 1 ? forms::True : forms::False);
}

void FrmSample::chkTop_Click() { show_toy("chkTop", "imgTop"); }
void FrmSample::chkTrike_Click() { show_toy("chkTrike", "imgTrike"); }
void FrmSample::chkWagon_Click() { show_toy("chkWagon", "imgWagon"); }
void FrmSample::chkDoll_Click() { show_toy("chkDoll", "imgDoll"); }
void FrmSample::chkBear_Click() { show_toy("chkBear", "imgBear"); }
void FrmSample::chkBall_Click() { show_toy("chkBall", "imgBall"); }

void FrmSample::cmdBeep_Click() { beep(); }

forms::accessible::Accessibility frm_sample_accessibility() {
    // Where the ball is and whether it moves, said on Start and Stop and read on demand.
    const std::string ball =
        "Ball {timBall.Enabled|moving|stopped}, near the {shpBall.place|top|middle|bottom}";
    return {
        .names =
            {
                // Controls that show no caption: what a screen reader calls them.
                {.control = "picBall", .name = "Bouncing ball", .description = ball},
                // Not "Ball": flat review reads a line by its objects' names, and the ball
                // shares its line with the Ball check box as it passes it.
                {.control = "shpBall", .name = "Red ball", .description = ball},
                {.control = "txtBox", .name = "Type here"},
                {.control = "imgTop", .name = "Top picture"},
                {.control = "imgTrike", .name = "Trike picture"},
                {.control = "imgWagon", .name = "Wagon picture"},
                {.control = "imgDoll", .name = "Doll picture"},
                {.control = "imgBear", .name = "Bear picture"},
                {.control = "imgBall", .name = "Ball picture"},
                // The number picked shows in the label above the bar.
                {.control = "hsbPick", .name = "", .controls = {"lblPick"}},
            },
        // What each demonstration does, said when it does it.
        .announcements =
            {
                {"frmSample", "BackColor", "Window colour: {frmSample.BackColor}"},
                {"imgTop", "Visible", "Top picture {imgTop.Visible|shown|hidden}"},
                {"imgTrike", "Visible", "Trike picture {imgTrike.Visible|shown|hidden}"},
                {"imgWagon", "Visible", "Wagon picture {imgWagon.Visible|shown|hidden}"},
                {"imgDoll", "Visible", "Doll picture {imgDoll.Visible|shown|hidden}"},
                {"imgBear", "Visible", "Bear picture {imgBear.Visible|shown|hidden}"},
                {"imgBall", "Visible", "Ball picture {imgBall.Visible|shown|hidden}"},
                {"timBall", "Enabled", ball},
                // The ball's beep is its bounce; every other beep is a beep.
                {.control = "",
                 .property = "",
                 .text = "Bounce at the {shpBall.place|top|middle|bottom}",
                 .handler = "timBall_Timer"},
                {.control = "", .property = "", .text = "Beep"},
            },
        // The sixteen standard colours; another colour is said as the nearest of them.
        .colours =
            {
                {forms::Colour{0x000000}, "Black"},
                {forms::Colour{0x800000}, "Dark blue"},
                {forms::Colour{0x008000}, "Dark green"},
                {forms::Colour{0x808000}, "Teal"},
                {forms::Colour{0x000080}, "Dark red"},
                {forms::Colour{0x800080}, "Purple"},
                {forms::Colour{0x008080}, "Olive"},
                {forms::Colour{0xC0C0C0}, "Light grey"},
                {forms::Colour{0x808080}, "Grey"},
                {blue, "Blue"},
                {green, "Green"},
                {forms::Colour{0xFFFF00}, "Cyan"},
                {red, "Red"},
                {forms::Colour{0xFF00FF}, "Magenta"},
                {forms::Colour{0x00FFFF}, "Yellow"},
                {forms::Colour{0xFFFFFF}, "White"},
            },
    };
}

std::vector<forms::Binding> frm_sample_bindings() {
    using forms::bind;
    return {
        bind("Form_Load", &FrmSample::Form_Load),
        bind("optBlack_Click", &FrmSample::optBlack_Click),
        bind("optBlue_Click", &FrmSample::optBlue_Click),
        bind("optGreen_Click", &FrmSample::optGreen_Click),
        bind("optRed_Click", &FrmSample::optRed_Click),
        bind("cmdBall_Click", &FrmSample::cmdBall_Click),
        bind("timBall_Timer", &FrmSample::timBall_Timer),
        bind("hsbPick_Change", &FrmSample::hsbPick_Change),
        bind("hsbPick_Scroll", &FrmSample::hsbPick_Scroll),
        bind("chkTop_Click", &FrmSample::chkTop_Click),
        bind("chkTrike_Click", &FrmSample::chkTrike_Click),
        bind("chkWagon_Click", &FrmSample::chkWagon_Click),
        bind("chkDoll_Click", &FrmSample::chkDoll_Click),
        bind("chkBear_Click", &FrmSample::chkBear_Click),
        bind("chkBall_Click", &FrmSample::chkBall_Click),
        bind("cmdBeep_Click", &FrmSample::cmdBeep_Click),
    };
}

}  // namespace sample
