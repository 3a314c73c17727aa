/*
 * Checks how text in an unknown or legacy encoding is recognised, decoded and made fit for a
 * workbook cell. Tables of inputs and expected results cover UTF-8 validation, the replacing and
 * escaping that XML needs, and the choice of a Windows code page from a locale name. The last
 * tests decode text in the character set of the process's own locale, one category at a time.
 * Environment variables and the C locale belong to the whole process, so a test that changes them
 * either restores them when a local object is destroyed or works in a forked child that reports
 * through a file.
 */
#include "celltext.h"
#include "codepage.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kelvo {
namespace {

TEST(IsUtf8, FollowsRfc3629)
{
    // These sit on the limits of each sequence length: U+0080 and U+07FF, U+0800 and U+FFFF,
    // U+10000 and U+10FFFF, with U+D7FF and U+E000 on either side of the surrogates.
    const char* const wellFormed[] = {
        "", "plain", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",
        "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "a\xc3\xa4z",
    };
    for (const char* text : wellFormed) EXPECT_TRUE(IsUtf8(text)) << testing::PrintToString(text);
    // A hex escape takes every hex digit that follows it, so the F after \xb5 has to stand in a
    // string literal of its own.
    const char* const illFormed[] = {
        "\xc0\x80", "\xc1\xbf", "\xc1\xb5" "F",  // overlong two-byte forms: CP1252 text, not UTF-8
        "\xe0\x80\x80", "\xe0\x9f\xbf",           // overlong three-byte forms
        "\xed\xa0\x80", "\xed\xbf\xbf",           // surrogates
        "\xf0\x80\x80\x80", "\xf0\x8f\xbf\xbf",   // overlong four-byte forms
        "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xfe", "\xff",  // past U+10FFFF
        "\x80", "a\xbf", "\xe2\x82", "\xe2\x28\xa1", "\xf0\x90\x80",  // stray or cut short
    };
    for (const char* text : illFormed) EXPECT_FALSE(IsUtf8(text)) << testing::PrintToString(text);
}

TEST(XmlCellText, ReplacesWhatXmlForbidsAndKeepsLiteralEscapes)
{
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        std::string text;
        std::string cell;
        std::size_t replaced;
    };
    // The count is of input bytes, not of characters: U+FFFE and U+FFFF take three bytes each and
    // give 6, though only two U+FFFD are written. A literal escape is _x, four hex digits of
    // either case and _, and its first underscore becomes _x005F_. In "_x0041_x0042_" the middle
    // underscore ends one escape and begins the next, so a scan that skipped past the whole first
    // match would miss the second.
    const Case cases[] = {
        {"10k \xce\xa9 5%", "10k \xce\xa9 5%", 0},
        {"a\xef\xbf\xbe" "b\xef\xbf\xbf", "a" + fffd + "b" + fffd, 6},  // U+FFFE, U+FFFF: their bytes
        {fffd, fffd, 0},
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", 0},  // U+10FFFF is allowed
        {"\xc2\x85\x7f", "\xc2\x85\x7f", 0},           // XML 1.0 allows these
        {"\x01\t\r\x1f", "\x01\t\r\x1f", 0},           // the library escapes control characters
        {"\xc1\xb5" "F", fffd + fffd + "F", 2},         // not UTF-8: each byte counts
        {"\xed\xa0\x80", fffd + fffd + fffd, 3},
        {"_x0042_", "_x005F_x0042_", 0},
        {"R_x00e9_ and _x00E9_", "R_x005F_x00e9_ and _x005F_x00E9_", 0},
        {"_x0041_x0042_", "_x005F_x0041_x005F_x0042_", 0},
        {"__x0041__", "__x005F_x0041__", 0},
        {"_x004_ _X0042_ _x004G_ _x0042", "_x004_ _X0042_ _x004G_ _x0042", 0},
    };
    for (const Case& c : cases) {
        std::size_t replaced = 0;
        EXPECT_EQ(XmlCellText(c.text, &replaced), c.cell) << testing::PrintToString(c.text);
        EXPECT_EQ(replaced, c.replaced) << testing::PrintToString(c.text);
    }
}

TEST(CodePage, OfTheUsersLanguage)
{
    // The language usually decides and the character set after the dot does not: ja_JP.eucJP still
    // gives CP932. Territory or modifier matters where a language has several scripts, as in zh_CN
    // and zh_TW, az_AZ and az_IR, or sr_RS with and without @latin. The language code must match
    // as a whole, so kok_IN is not taken for Korean, and zh without a territory falls back to
    // CP1252.
    const std::pair<const char*, const char*> cases[] = {
        {"ja_JP.UTF-8", "CP932"}, {"ja_JP.eucJP", "CP932"}, {"ja", "CP932"},
        {"zh_CN.UTF-8", "CP936"}, {"zh_SG.GBK", "CP936"},
        {"zh_TW.UTF-8", "CP950"}, {"zh_HK.UTF-8", "CP950"}, {"zh_MO.UTF-8", "CP950"},
        {"ko_KR.UTF-8", "CP949"},
        {"ru_RU.UTF-8", "CP1251"}, {"uk_UA.UTF-8", "CP1251"}, {"be_BY.UTF-8", "CP1251"}, {"bg_BG.UTF-8", "CP1251"},
        {"mk_MK.UTF-8", "CP1251"}, {"kk_KZ.UTF-8", "CP1251"}, {"ky_KG.UTF-8", "CP1251"}, {"tt_RU.UTF-8", "CP1251"},
        {"mn_MN.UTF-8", "CP1251"}, {"tg_TJ.UTF-8", "CP1251"}, {"ba_RU.UTF-8", "CP1251"},
        {"sr_RS.UTF-8", "CP1251"}, {"sr_RS.UTF-8@latin", "CP1250"}, {"sr_ME@latin", "CP1250"},
        {"uz_UZ.UTF-8@cyrillic", "CP1251"}, {"uz_UZ.UTF-8", "CP1254"},
        {"pl_PL.UTF-8", "CP1250"}, {"cs_CZ.UTF-8", "CP1250"}, {"sk_SK.UTF-8", "CP1250"}, {"hu_HU.UTF-8", "CP1250"},
        {"ro_RO.UTF-8", "CP1250"}, {"hr_HR.UTF-8", "CP1250"}, {"sl_SI.UTF-8", "CP1250"}, {"sq_AL.UTF-8", "CP1250"},
        {"bs_BA.UTF-8", "CP1250"},
        {"el_GR.UTF-8", "CP1253"},
        {"tr_TR.UTF-8", "CP1254"}, {"az_AZ.UTF-8", "CP1254"}, {"az_IR.UTF-8", "CP1256"},
        {"he_IL.UTF-8", "CP1255"},
        {"ar_EG.UTF-8", "CP1256"}, {"fa_IR.UTF-8", "CP1256"}, {"ur_PK.UTF-8", "CP1256"}, {"ps_AF.UTF-8", "CP1256"},
        {"ckb_IQ.UTF-8", "CP1256"}, {"ug_CN.UTF-8", "CP1256"}, {"sd_IN.UTF-8", "CP1256"},
        {"lt_LT.UTF-8", "CP1257"}, {"lv_LV.UTF-8", "CP1257"}, {"et_EE.UTF-8", "CP1257"},
        {"vi_VN.UTF-8", "CP1258"}, {"th_TH.UTF-8", "CP874"},
        {"C", "CP1252"}, {"POSIX", "CP1252"}, {"C.UTF-8", "CP1252"}, {"en_US.UTF-8", "CP1252"},
        {"de_DE@euro", "CP1252"}, {"zh", "CP1252"}, {"kok_IN", "CP1252"}, {"", "CP1252"},
    };
    for (const auto& [locale, codePage] : cases) {
        EXPECT_EQ(CodePageOfLocale(locale), codePage) << locale;
        EXPECT_TRUE(CodePageDecoder(codePage).Valid()) << codePage << ": iconv must know it";
    }
}

/// Sets environment variables for a test and puts them back afterwards.
class Environment {
public:
    // A null value unsets the variable. The old value is copied before the change, because setenv
    // may invalidate the pointer that getenv returned; nullopt records "was not set", which
    // differs from set but empty.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Undoing in reverse order lets the oldest value win when a name was set twice: x changed to 1
    // and then 2 saves x and 1, and the way back writes 1 and then x.
    ~Environment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(CodePage, DefaultReadsLcAllThenLcCtypeThenLang)
{
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        const char* codePage;
    };
    const Case cases[] = {
        {"pl_PL.UTF-8", "ja_JP.UTF-8", "ru_RU.UTF-8", "CP1250"},
        {"", "ja_JP.UTF-8", "ru_RU.UTF-8", "CP932"},  // set but empty counts as not set
        {nullptr, nullptr, "ru_RU.UTF-8", "CP1251"},
        {nullptr, "", "el_GR.UTF-8", "CP1253"},
        {nullptr, nullptr, nullptr, "CP1252"},
        {"xx_NOT_INSTALLED", nullptr, "ja_JP.UTF-8", "CP1252"},  // no setlocale: the name counts
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case starts from the variables the program was run
        // with.
        Environment environment;
        environment.Set("LC_ALL", c.lcAll);
        environment.Set("LC_CTYPE", c.lcCtype);
        environment.Set("LANG", c.lang);
        // GoogleTest prints a null char pointer as "(null)", so unset variables can be streamed
        // here.
        EXPECT_EQ(DefaultCodePage(), c.codePage) << c.lcAll << " " << c.lcCtype << " " << c.lang;
    }
}

/// Restores LC_TIME's locale when it goes.
struct TimeLocale {
    // Passing null only asks for the current locale. The answer is copied because a later
    // setlocale may overwrite the string it points to.
    std::string saved = std::setlocale(LC_TIME, nullptr);
    ~TimeLocale() { std::setlocale(LC_TIME, saved.c_str()); }
};

TEST(LocaleText, Utf8LocalesPassWellFormedTextAndReplaceTheRest)
{
    // Must come before the setlocale below, or it would save the changed locale. It also restores
    // when the ASSERT leaves the test early.
    const TimeLocale restore;
    ASSERT_NE(std::setlocale(LC_TIME, "C.UTF-8"), nullptr);
    EXPECT_EQ(LocaleTextToUtf8("14.12.2026 \xc3\xa4", LC_TIME), "14.12.2026 \xc3\xa4");
    EXPECT_EQ(LocaleTextToUtf8("M\xe4rz", LC_TIME), "M\xef\xbf\xbdrz");
}

TEST(LocaleText, ALegacyCharacterSetIsDecoded)
{
    // A Latin-1 German locale, made for the test: Debian installs only those a user chose.
    const test::TempDir locales;
    // The / binds tighter than +, so the folder and the name are joined before the command is put
    // together.
    const std::string made = "localedef -i de_DE -f ISO-8859-1 " + locales / "de_DE.ISO-8859-1" + " >/dev/null 2>&1";
    if (std::system(made.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.ISO-8859-1 here";
    // In a child process: glibc's setlocale keeps a little memory for LOCPATH for good,
    // which LeakSanitizer would count against this program.
    test::WriteBytes(locales / "result", "not run");
    const pid_t child = fork();
    if (child == 0) {
        // glibc looks at LOCPATH when setlocale loads a locale, so it has to be set first.
        setenv("LOCPATH", locales.Path().c_str(), 1);
        std::string result = "no such locale";
        if (std::setlocale(LC_TIME, "de_DE.ISO-8859-1") != nullptr) {
            // What strftime writes for March in that locale, decoded as the workbook needs.
            std::tm march{};
            // Months count from 0, so 2 is March, whose German name has a letter outside ASCII.
            march.tm_mon = 2;
            char month[32] = {};
            std::strftime(month, sizeof month, "%B", &march);
            result = std::string(month) + " " + LocaleTextToUtf8(month, LC_TIME) + " " +
                     LocaleTextToUtf8(month, LC_CTYPE);  // LC_CTYPE is still C: ASCII
        }
        test::WriteBytes(locales / "result", result);
        // Returning would run the remaining tests a second time in the child, and exit would run
        // the handlers inherited from the parent.
        _exit(0);
    }
    int status = 0;
    // The result file is complete only once the child has ended.
    waitpid(child, &status, 0);
    // The bare \xe4 proves that strftime wrote Latin-1. If "not run" or "no such locale" shows up
    // instead, it tells how far the child got.
    EXPECT_EQ(test::ReadBytes(locales / "result"), "M\xe4rz M\xc3\xa4rz M\xef\xbf\xbdrz");
}

}  // namespace
}  // namespace kelvo
