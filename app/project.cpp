#include "project.h"

#include <memory>

#include "assets/icon.h"
#include "assets/toys.h"
#include "frm_sample.h"

namespace sample {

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
        .accessibility = frm_sample_accessibility(),
    });
    description.pictures = assets::toys::files();
    description.icon = assets::icon::files().front().bytes;
    return description;
}

}  // namespace sample
