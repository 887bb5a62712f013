#include "project.h"

#include <memory>

#include "assets/icon.h"
#include "assets/toys.h"
#include "frm_sample.h"

namespace sample {

namespace {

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

}  // namespace

forms::ProjectDescription project() {
    forms::ProjectDescription description;
    description.title = "Sample";
    // No start routine: the runtime loads this form at start-up.
    description.startup_form = "frmSample";
    description.forms.push_back({
        .name = "frmSample",
        .definition_source = "frmSample.form",
        .definition = frm_sample_definition(),
        .create = [] { return std::make_unique<FrmSample>(); },
        .bindings = frm_sample_bindings(),
    });
    description.pictures = assets::toys::files();
    description.icon = assets::icon::files().front().bytes;
    return description;
}

}  // namespace sample
