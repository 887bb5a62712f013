// Runs Sample on the headless runtime, with ways to alter its definition and watch its calls.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "forms/headless/headless.h"
#include "forms/test_hooks.h"
#include "frm_sample.h"
#include "project.h"

namespace sample::testing {

class SampleTest : public ::testing::Test {
  protected:
    // A suite's change to the form before start-up, beyond its definition's text.
    virtual void alter(forms::FormClass&) {}

    // Replaces one piece of the form definition's text before start-up.
    void edit(const std::string& from, const std::string& to) {
        const auto at = definition_.find(from);
        ASSERT_NE(at, std::string::npos) << "the definition has no '" << from << "'";
        definition_.replace(at, from.size(), to);
    }

    forms::headless::Session& make(forms::headless::Options options = {}) {
        forms::ProjectDescription description = project();
        description.forms.front().definition = definition_;
        alter(description.forms.front());
        session_.emplace(std::move(description), options);
        forms::TestHooks(session_->runtime()).set_trace([this](const forms::TraceEntry& entry) {
            trace_.push_back(entry);
        });
        return *session_;
    }

    forms::headless::Session& started(forms::headless::Options options = {}) {
        forms::headless::Session& s = make(options);
        EXPECT_TRUE(s.start()) << report();
        return s;
    }

    FrmSample& form() { return static_cast<FrmSample&>(*session_->window().form()); }
    forms::Control& control(std::string_view name) { return session_->control(name); }
    forms::headless::Session& session() { return *session_; }

    std::string report() {
        const auto& r = session_->runtime().final_report();
        return r ? r->message : "";
    }

    // The trace as short lines: "Form_Load{", "}", "read picBall.ScaleHeight", "beep", ...
    std::vector<std::string> calls(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < trace_.size(); ++i) out.push_back(line_of(trace_[i]));
        return out;
    }
    static std::string line_of(const forms::TraceEntry& e) {
        using W = forms::TraceEntry::What;
        const std::string prop = std::string(forms::prop_name(e.prop));
        switch (e.what) {
            case W::HandlerStarted:
                return e.name + "{";
            case W::HandlerEnded:
                return "}";
            case W::Read:
                return "read " + e.name + "." + prop;
            case W::Write:
                return "write " + e.name + "." + prop + " " + forms::describe(*e.value);
            case W::Beep:
                return "beep";
        }
        return "?";
    }
    std::size_t trace_size() const { return trace_.size(); }
    void clear_trace() { trace_.clear(); }

  private:
    std::string definition_{frm_sample_definition()};
    std::optional<forms::headless::Session> session_;
    std::vector<forms::TraceEntry> trace_;
};

}  // namespace sample::testing
