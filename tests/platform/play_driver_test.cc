// The host contract on the play host, acting through script actions and
// reading what "show" and the message lines of the transcript say; and the
// frame a dialog step may require.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "contract_template.h"
#include "host_contract.h"
#include "platform/play_host.h"

namespace falbrix::testing {
namespace {

using namespace platform;
using nlohmann::json;

// The text inside a transcript quote: "..." with \" and \\ escaped.
std::string Unquoted(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\') ++i;
        out += quoted[i];
    }
    return out;
}

class PlayDriver : public HostDriver {
  public:
    PlayDriver() : host_(transcript_) {
        // Message boxes come between actions unasked; the script answers
        // each with OK, more of them than any test opens.
        json script = json::array();
        for (int i = 0; i < 32; ++i) script.push_back({{"message", "ok"}});
        std::string error;
        EXPECT_TRUE(host_.Load(script.dump(), &error)) << error;
    }
    Host& host() override { return host_; }
    void Show(Window& window) override {
        window_ = &window;
        window.Setup();
        window.Shown();
        host_.RunPosted();
    }
    std::vector<MessageSpec> TakeMessages() override {
        ReadTranscript();
        return std::exchange(messages_, {});
    }
    void Type(int id, const std::string& text) override { Play({{"type", {id, text}}}); }
    void Focus(int id) override { Play({{"focus", id}}); }
    void Click(int id) override {
        // A script cannot press what the user could not click: the run
        // stops instead of the click doing nothing.
        try {
            host_.PlayAction(*window_, {{"press", id}});
        } catch (const PlayStopped& stopped) {
            if (std::string(stopped.what()).find("cannot be used") == std::string::npos)
                ADD_FAILURE() << stopped.what();
        }
    }
    void Tab() override { Play({{"tab", true}}); }
    void SelectLine(int id, int index) override { Play({{"choose", {id, index}}}); }

    std::string ShownText(int id) override { return Shown().controls.at(id).second; }
    bool ShownVisible(int id) override { return Shown().controls.at(id).first; }
    std::vector<std::string> ShownLines(int id) override { return Shown().lines[id]; }
    // What "show" does not print, the model tells.
    bool ShownChecked(int id) override { return window_->Checked(id); }
    bool ShownEnabled(int id) override { return window_->Enabled(id); }
    int ShownSelection(int id) override { return window_->Selection(id); }
    int ShownFocus() override { return window_->FocusId(); }
    std::string ShownCaption() override { return window_->Caption(); }

  private:
    struct ShowOutput {
        std::map<int, std::pair<bool, std::string>> controls;  // visible, text
        std::map<int, std::vector<std::string>> lines;
    };

    void Play(const json& action) {
        try {
            host_.PlayAction(*window_, action);
        } catch (const PlayStopped& stopped) {
            ADD_FAILURE() << action.dump() << ": " << stopped.what();
        }
    }

    ShowOutput Shown() {
        Play({{"show", true}});
        ShowOutput out;
        for (const std::string& line : ReadTranscript()) {
            std::istringstream in(line);
            std::string word, state;
            int id = 0;
            in >> word >> id;
            if (word == "control") {
                in >> state;
                out.controls[id] = {state == "visible", Unquoted(line.substr(line.find('"')))};
            } else if (word == "line") {
                out.lines[id].push_back(Unquoted(line.substr(line.find('"'))));
            }
        }
        return out;
    }

    // The transcript's lines since the last read; message lines are kept
    // for TakeMessages.
    std::vector<std::string> ReadTranscript() {
        std::vector<std::string> lines;
        std::istringstream in(transcript_.str().substr(read_));
        read_ = transcript_.str().size();
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("message ")) messages_.push_back(ParseMessage(line));
            lines.push_back(line);
        }
        return lines;
    }

    // "message CAPTION (ICON): TEXT", answered OK.
    static MessageSpec ParseMessage(const std::string& line) {
        for (Icon icon :
             {Icon::Stop, Icon::Exclamation, Icon::Information, Icon::Question, Icon::None}) {
            const std::string marker = std::string(" (") + IconName(icon) + "): ";
            const auto at = line.find(marker);
            if (at == std::string::npos) continue;
            const std::size_t captionStart = std::string("message ").size();
            return {line.substr(at + marker.size()), line.substr(captionStart, at - captionStart),
                    icon, Buttons::Ok};
        }
        ADD_FAILURE() << "not a message line: " << line;
        return {};
    }

    std::ostringstream transcript_;
    std::size_t read_ = 0;
    std::vector<MessageSpec> messages_;
    PlayHost host_;
    Window* window_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Play, HostContract, ::testing::Values(DriverFactory([] {
                             return std::make_unique<PlayDriver>();
                         })));

// A dialog step that names "resizable" or "titleBar" requires the frame so;
// without them any frame passes, and the transcript is the same either way.
TEST(PlayHostFrames, ADialogStepCanRequireItsFrame) {
    std::string error;
    auto bare = ParseDialogTemplate(kContractTemplateJson, &error);
    ASSERT_TRUE(bare) << error;
    bare->name = "BARE";
    bare->style = {.resizable = true, .titleBar = false};
    RegisterTemplate(std::move(*bare));
    RegisterContractTemplate();

    struct Case {
        const char* dialog;
        const char* keys;
        const char* stopped;  // nullptr: the script runs through
    };
    const Case cases[] = {
        {"BARE", "", nullptr},
        {"BARE", R"("titleBar": false, "resizable": true,)", nullptr},
        {"CONTRACT", R"("titleBar": true, "resizable": false,)", nullptr},
        {"BARE", R"("titleBar": true,)",
         "step 1 expected dialog BARE with titleBar true, but its frame is resizable, no title "
         "bar"},
        {"CONTRACT", R"("resizable": true,)",
         "step 1 expected dialog CONTRACT with resizable true, but its frame is fixed, title "
         "bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + c.keys);
        std::ostringstream transcript;
        PlayHost host(transcript);
        ASSERT_TRUE(host.Load(std::string(R"([{"dialog": ")") + c.dialog + "\", " + c.keys +
                                  R"( "do": [{"press": 2}]}])",
                              &error))
            << error;
        const auto difference = host.Run([&] {
            Window window(host, c.dialog);
            host.RunModal(window);
        });
        EXPECT_EQ(difference.value_or("runs through"), c.stopped ? c.stopped : "runs through");
        EXPECT_EQ(transcript.str(), std::string("dialog ") + c.dialog + "\n");
    }
}

TEST(PlayHostFrames, AFrameKeyTakesOnlyTrueOrFalse) {
    for (const char* script : {R"([{"dialog": "BARE", "titleBar": "nein"}])",
                               R"([{"dialog": "BARE", "resizable": 1}])"}) {
        SCOPED_TRACE(script);
        std::ostringstream transcript;
        PlayHost host(transcript);
        std::string error;
        EXPECT_FALSE(host.Load(script, &error));
        EXPECT_NE(error.find("takes true or false"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace falbrix::testing
