/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions, including the refusal
 * of text that has no such form.
 */
#include <gtest/gtest.h>

#include "data/cp1252.h"

namespace falbrix {
namespace {

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(Cp1252FromUtf8("ä"), std::string("\xE4"));
    EXPECT_EQ(Cp1252FromUtf8("Öst. Schilling"), std::string("\xD6st. Schilling"));
    EXPECT_EQ(Cp1252FromUtf8("ß"), std::string("\xDF"));
    EXPECT_EQ(Cp1252FromUtf8("€"), std::string("\x80"));
    EXPECT_EQ(Utf8FromCp1252("\xE4\xD6\xDF\x80"), "äÖß€");
}

TEST(Cp1252, EveryByteRoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(all)), all);
}

TEST(Cp1252, RefusesWhatItCannotHold) {
    // The byte strings are malformed UTF-8: a lone lead byte, an invalid byte, an overlong full
    // stop and a euro sign cut short.
    for (const char* text : {"Ł", "日本", "😀", "\xC3", "\xFF", "\xC0\xAE", "\xE2\x82"})
        EXPECT_FALSE(Cp1252FromUtf8(text).has_value()) << text;
    EXPECT_FALSE(HasCp1252Form(U'Ł'));
    EXPECT_TRUE(HasCp1252Form(U'€'));
}

}  // namespace
}  // namespace falbrix
