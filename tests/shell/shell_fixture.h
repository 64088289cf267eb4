// A program run on the scripted host: a fixed day, a fresh directory for the
// configuration and portfolio files, and every unexpected step a failure.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "data/clock.h"
#include "data/portfolio_file.h"
#include "platform/scripted_host.h"
#include "shell/main_window.h"
#include "support/temp_dir.h"

namespace falbrix::testing {

inline platform::MessageSpec Stop(std::string text, std::string caption) {
    return {std::move(text), std::move(caption), platform::Icon::Stop, platform::Buttons::Ok};
}
inline platform::MessageSpec Exclamation(std::string text, std::string caption) {
    return {std::move(text), std::move(caption), platform::Icon::Exclamation,
            platform::Buttons::Ok};
}
inline platform::MessageSpec Information(std::string text, std::string caption) {
    return {std::move(text), std::move(caption), platform::Icon::Information,
            platform::Buttons::Ok};
}
inline platform::MessageSpec Question(std::string text, std::string caption) {
    return {std::move(text), std::move(caption), platform::Icon::Question,
            platform::Buttons::YesNo};
}
// The offer to change the folder's table over to the Euro ("1,95583 DM").
inline platform::MessageSpec EuroTableOffer(const std::string& rateText) {
    return Question(
        "Die Währungstabelle ist noch nicht auf Euro umgestellt. Sie wird zum "
        "amtlichen Umrechnungskurs 1 EUR = " +
            rateText + " auf Euro umgestellt. Fortfahren?",
        "Euro-Umstellung");
}

inline Position Share(const char* title, double nominal, double price) {
    Position p;
    p.SetTitle(title);
    p.SetKind(kShare);
    p.SetNominal(nominal);
    p.SetPurchasePrice(price);
    p.SetPurchaseRate(1.0);
    p.SetPurchaseDate("05.03.93");
    p.SetInterestDate("00.00.00");
    p.SetMaturityDate("00.00.00");
    return Position::FromPurchaseInput(p);
}

class ShellTest : public ::testing::Test {
  protected:
    ShellTest()
        : clock_(std::make_shared<FixedClock>(CalendarDate{16, 12, 2026})),
          scopedClock_(clock_),
          host_([](const std::string& failure) { ADD_FAILURE() << failure; }) {}

    // A portfolio file in the test directory.
    std::string WriteDepot(const std::string& name, const PortfolioFileContent& content) {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(WritePortfolioFile(path, FileVersion{}, content));
        return path;
    }
    static PortfolioFileContent ThreeShares() {
        PortfolioFileContent c;
        for (const char* t : {"Siemens", "BASF", "Bayer"}) {
            c.portfolio.positions.SetAddMode();
            c.portfolio.positions.Put(Share(t, 100, 650), true);
        }
        return c;
    }

    // The warning and the question of the year-end, answered.
    void ExpectYearEndQuestions(platform::Answer answer) {
        host_.ExpectMessage(Exclamation(
            "Achtung, bei der Jahresend- auswertung werden die Depot- Summen für "
            "Spesen, Dividende, Körperschaftssteuer, Gewinne, usw. auf 0 zurückgesetzt.",
            "Jahresendauswertung"));
        host_.ExpectMessage(
            Question("Soll eine Jahresendauswertung durchgeführt werden ?", "Jahresendauswertung"),
            answer);
    }
    // A confirmed year-end ending with the new capital as its last message shows it.
    void ExpectYearEnd(const std::string& capitalText) {
        ExpectYearEndQuestions(platform::Answer::Yes);
        host_.ExpectMessage(
            Information("Die Auswertung ist durchgeführt. Alle laufenden Summen wurden "
                        "zurückgesetzt. Der Wert für das eingesetzte Kapital lautet nun: " +
                            capitalText,
                        "Jahresendauswertung"));
    }

    // Starts the program on the scripted host; the main window's script is
    // what the user does in it.
    platform::DialogScript& ExpectMainWindow(const std::string& templateName = "DISPLAYK") {
        return host_.ExpectDialog(templateName);
    }
    void Run(std::vector<std::string> args = {}) {
        state_ = std::make_unique<shell::ProgramState>(
            shell::ProgramState{StartupData(dir_.Path()), 0, {}, {}});
        state_->fetcher = fetcher_;
        window_ = std::make_unique<shell::MainWindow>(host_, *state_);
        if (!args.empty()) window_->SetStartFile(args.front());
        host_.RunMainWindow(*window_);
        host_.Verify();
    }

    shell::MainWindow& window() { return *window_; }
    shell::ProgramState& state() { return *state_; }

    std::shared_ptr<FixedClock> clock_;
    ScopedClock scopedClock_;
    TempDir dir_;
    platform::ScriptedHost host_;
    std::unique_ptr<shell::ProgramState> state_;
    std::unique_ptr<shell::MainWindow> window_;
    // The internet fetcher of the run; null: the one beside the test program.
    const Fetcher* fetcher_ = nullptr;
};

}  // namespace falbrix::testing
