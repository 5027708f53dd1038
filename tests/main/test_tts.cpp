#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "main/dispatcher.hpp"
#include "main/tts.hpp"
#include "support/request.hpp"
#include "support/stand_ins.hpp"

namespace {

using Argv = std::vector<std::string>;

class Tts : public testing::Test {
protected:
    void SetUp() override {
        path_.add("which", "[ \"$1\" = spd-say ] && [ -x \"${0%/*}/spd-say\" ]");
        path_.add("spd-say");
    }
    // Speaks and answers the speech run's arguments (after the name), checking the runs before it.
    Argv speak(const std::string& text, std::optional<std::string> lang, std::optional<float> rate) {
        path_.clear_log();
        auto r = tavro::tts_speak(text, lang, rate);
        EXPECT_TRUE(r) << (r ? "" : r.error());
        auto calls = path_.wait_calls(3);
        EXPECT_EQ(calls.size(), 3u);
        if (calls.size() != 3) return {"<not three runs>"};  // fails the caller's comparison too
        EXPECT_EQ(calls[0], (Argv{"which", "spd-say"}));
        EXPECT_EQ(calls[1], (Argv{"spd-say", "-C"}));
        return Argv(calls[2].begin() + 1, calls[2].end());
    }
    tavro::test::StandInPath path_;
};

TEST(TtsText, RateAndLanguageTexts) {
    const std::pair<float, const char*> rates[] = {{1.0f, "0"},  {0.5f, "-50"}, {1.5f, "50"},  {2.0f, "100"},
                                                   {3.0f, "100"}, {0.1f, "-90"}, {0.0f, "-90"}, {-4.0f, "-90"},
                                                   {1.234f, "23"}, {1.125f, "13"}, {0.875f, "-13"}, {NAN, "0"},   {INFINITY, "100"}};
    for (auto [rate, text] : rates) EXPECT_EQ(tavro::tts_rate_text(rate), text) << rate;
    const std::pair<const char*, const char*> langs[] = {
        {"fa-IR", "fa"}, {"en_US", "en"}, {"de", "de"}, {"-x", ""}, {"", ""}, {"pt_BR-x", "pt"}};
    for (auto [lang, text] : langs) EXPECT_EQ(tavro::tts_lang_text(lang), text) << lang;
}

TEST_F(Tts, SpeechArguments) {
    EXPECT_EQ(speak("hello", {}, {}), (Argv{"-r", "0", "--", "hello"}));
    EXPECT_EQ(speak("hello", {}, 0.0f), (Argv{"-r", "-90", "--", "hello"}));
    EXPECT_EQ(speak("hello", "fa-IR", 1.5f), (Argv{"-r", "50", "-l", "fa", "--", "hello"}));
    EXPECT_EQ(speak("hello", "", 3.0f), (Argv{"-r", "100", "-l", "", "--", "hello"}));
    // A text that looks like an option is still the text.
    EXPECT_EQ(speak("-5 °C", {}, {}), (Argv{"-r", "0", "--", "-5 °C"}));
    EXPECT_EQ(speak("  padded\n", {}, {}), (Argv{"-r", "0", "--", "  padded\n"}));
}

TEST_F(Tts, TextIsCutTo400ScalarValues) {
    std::string latin(1000, 'a');
    EXPECT_EQ(speak(latin, {}, {}).back(), std::string(400, 'a'));
    std::string persian, persian400;
    for (int i = 0; i < 401; ++i) persian += "\xd8\xb3";  // U+0633
    persian400 = persian.substr(0, 800);
    EXPECT_EQ(speak(persian400, {}, {}).back(), persian400);
    EXPECT_EQ(speak(persian, {}, {}).back(), persian400);
}

TEST_F(Tts, BlankTextRunsNothing) {
    for (std::string blank : {"", "   ", " \t\r\n", "\xc2\xa0\xe3\x80\x80"}) {
        path_.clear_log();
        auto r = tavro::tts_speak(blank, "fa", {});
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->is_null());
        EXPECT_EQ(path_.calls(), (std::vector<Argv>{{"which", "spd-say"}}));
    }
}

TEST_F(Tts, StopCancelsAndWaits) {
    tavro::tts_stop();
    EXPECT_EQ(path_.calls(), (std::vector<Argv>{{"which", "spd-say"}, {"spd-say", "-C"}}));
}

TEST_F(Tts, WithoutABackend) {
    path_.remove("spd-say");  // which answers 1
    auto r = tavro::tts_speak("hello", {}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no tts backend");
    tavro::tts_stop();
    EXPECT_EQ(path_.calls(), (std::vector<Argv>{{"which", "spd-say"}, {"which", "spd-say"}}));

    path_.remove("which");  // no which at all
    r = tavro::tts_speak("hello", {}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no tts backend");
}

// The only test in this binary that asks for availability: the answer is probed once per process.
TEST_F(Tts, AvailabilityIsProbedOnce) {
    auto first = tavro::test::call("tts_available", weft::Json::object());
    EXPECT_TRUE(first.handled);
    EXPECT_EQ(first.answer, "ok:true");
    path_.remove("spd-say");
    EXPECT_EQ(tavro::test::call("tts_available", weft::Json::object()).answer, "ok:true");
    EXPECT_EQ(path_.calls().size(), 1u);
}

TEST_F(Tts, ArmReadsItsArguments) {
    using tavro::test::call;
    EXPECT_EQ(call("tts_speak", {{"lang", "fa"}}).answer,
              "err:invalid args `text` for command `tts_speak`: command tts_speak missing required key text");
    EXPECT_EQ(call("tts_speak", {{"text", "hi"}, {"rate", "x"}}).answer,
              "err:invalid args `rate` for command `tts_speak`: invalid type: string \"x\", expected f32");
    EXPECT_EQ(call("tts_speak", {{"text", 5}}).answer,
              "err:invalid args `text` for command `tts_speak`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(path_.calls().size(), 0u);  // nothing ran

    EXPECT_EQ(call("tts_speak", {{"text", "hi"}, {"lang", nullptr}, {"rate", nullptr}}).answer, "ok:null");
    auto calls = path_.wait_calls(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], (Argv{"spd-say", "-r", "0", "--", "hi"}));

    EXPECT_EQ(call("tts_stop", weft::Json::object()).answer, "ok:null");
    path_.remove("spd-say");
    EXPECT_EQ(call("tts_speak", {{"text", "hi"}}).answer, "err:no tts backend");
}

}  // namespace
