// settings_guard.h - a fixture that restores the process-wide settings that a
// test changes: the library's, and the C library's locale (which wide-text
// conversion reads).
#ifndef XMLPARSER_TESTS_SETTINGS_GUARD_H
#define XMLPARSER_TESTS_SETTINGS_GUARD_H

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "internals.h"

// Tests built on this fixture may change the library's global options and the C locale freely;
// SetUp records all five settings and TearDown puts them back, so one test's settings do not carry
// into the next.
class SettingsGuard : public ::testing::Test {
protected:
    void SetUp() override {
        encoding_ = xml_internal::characterEncoding;
        guessWide_ = xml_internal::guessWideCharChars;
        dropWhite_ = xml_internal::dropWhiteSpace;
        removeComments_ = xml_internal::removeCommentsInMiddleOfText;
        const char* locale = std::setlocale(LC_ALL, nullptr);
        // Passing null to setlocale only asks for the current locale, and later calls may
        // overwrite the returned string, so it is copied here; "C" is used when the call gives
        // null.
        locale_ = locale ? locale : "C";
    }
    void TearDown() override {
        std::setlocale(LC_ALL, locale_.c_str());
        XMLNode::setGlobalOptions(encoding_, guessWide_, dropWhite_, removeComments_);
    }
    // Changes only the encoding and passes the three current flags back unchanged; an ASSERT
    // inside this helper returns from the helper alone, so the calling test keeps running after a
    // failure.
    static void useEncoding(XMLNode::XMLCharEncoding e) {
        ASSERT_EQ(0, XMLNode::setGlobalOptions(e, xml_internal::guessWideCharChars,
                                               xml_internal::dropWhiteSpace,
                                               xml_internal::removeCommentsInMiddleOfText));
    }

private:
    // These defaults are always overwritten by SetUp before they are read.
    XMLNode::XMLCharEncoding encoding_ = XMLNode::charEncodingUTF8;
    char guessWide_ = 1;
    char dropWhite_ = 1;
    char removeComments_ = 1;
    std::string locale_;
};

#endif
